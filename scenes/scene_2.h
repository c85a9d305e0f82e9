// Scene 2: draws one frame, then runs the timeline for every beat that the
// elapsed ticks complete.
#pragma once

namespace intro {

void run_scene_2();

}  // namespace intro
