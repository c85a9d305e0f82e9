// A run from a start point in a backend with a clock of its own (the
// terminal, the window). The passes before the start tick are played on the
// virtual clock, one tick a pass, as the headless run plays them: every
// frame drawn and none shown, so that the show's state at the start tick is
// exactly that of an uninterrupted run. Then the backend's own clock takes
// over from that tick, one tick period after the start point's frame.
#pragma once
#include <cstdint>

#include "platform/pc/machine.h"

namespace intro::host {

struct StartPoint {
    std::uint64_t tick = 0;
    // Besides the backend's own clock: what else goes live there (the speakers).
    void (*reached)() = nullptr;
};

// Installs `backend` with the virtual clock answering key_pending until the
// frame of `start_tick` has been drawn. In the pass after it `reached` runs
// (the backend starts its clock), and from that pass on key_pending is the
// backend's own. Keys typed meanwhile wait for it.
void install_from_start_point(const Backend& backend, std::uint64_t start_tick, void (*reached)());
// After the main loop: a show that ended in the start point's own pass (the
// show's last tick) never asked again, and is handed over now, for its end.
void reach_start_point_at_end();

}  // namespace intro::host
