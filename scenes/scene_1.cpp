#include "scenes/scene_1.h"

#include "core/scene_clock.h"

namespace intro {

namespace {

void draw_frame() {}

// One row of the scene's table per line, in the table's order.
void timeline(std::uint16_t b) {
    if (b == 576) { effect_mode = 3; scene_beat = beat_marker_8192; ++scene_index; }
}

}  // namespace

void run_scene_1() {
    draw_frame();
    while (ticks_done < timer_ticks.load()) {
        ++ticks_done;
        ++fx_params[0];
        if (effect_mode == 7) fx_params[1] += 2;
        if (ticks_done & 1) ++fx_params[1];
        if ((ticks_done & 3) == 1) {
            if (scene_beat == beat_marker_8192) continue;
            scene_beat &= ~beat_marker_4096;
            if (scene_beat < 576) ++scene_beat;
            timeline(scene_beat);
        }
    }
}

}  // namespace intro
