// Scene 3: draws one frame, then runs the timeline for every beat that the
// elapsed ticks complete.
#pragma once
#include <cstdint>

namespace intro {

void run_scene_3();
// Step k (1-51) of the growing box drawn into the canvas in cell layout.
void frame_lines_step(std::uint8_t k);

}  // namespace intro
