// Scene 1: draws one frame, then runs the timeline for every beat that the
// elapsed ticks complete.
#pragma once

namespace intro {

void run_scene_1();

}  // namespace intro
