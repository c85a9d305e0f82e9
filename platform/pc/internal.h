// Pieces of the seam shared between its own files.
#pragma once
#include "platform/pc/machine.h"

namespace intro::host {
const Backend& backend();
void reset_console();
void reset_video();
void reset_ports();
void reset_timer_chip();  // the interval timer and its listener; the devices stay
void reset_interrupts();
void end_of_interrupt();
}  // namespace intro::host
