// Every register write of the run, kept with its timer clock and written when
// the run ends as a capture that AdPlug's players read: DOSBox Raw OPL (.dro)
// or RdosPlay RAW (.raw), by the file name's extension.
#pragma once
#include <cstdint>

#include "platform/host/output_file.h"

namespace intro::host {

// Adds the capture's sink to the FM ports (attached first); the capture is
// written into `file`, in the format its name ends in, when the run ends.
// A run from a start point at `start_clock` (timer clocks) captures from
// there: it opens with every register's value at that moment, so that the
// capture plays the song on from it.
void start_capture(OutputFile& file, std::uint64_t start_clock = 0);
// Writes the whole capture; the caller then commits the file. Nothing when
// no capture was started.
void finish_capture();

}  // namespace intro::host
