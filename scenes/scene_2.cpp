#include "scenes/scene_2.h"

#include "core/scene_clock.h"

namespace intro {

namespace {

void draw_frame() {}

// One row of the scene's table per line, in the table's order.
void timeline(std::uint16_t b) {
    if (b == 576) { scene_beat = beat_marker_4096; ++scene_index; }
}

}  // namespace

void run_scene_2() {
    draw_frame();
    while (ticks_done < timer_ticks.load()) {
        ++ticks_done;
        if (effect_mode == 5) fx_params[2] -= 5;
        if (effect_mode == 6) fx_params[2] += 2;
        if (effect_mode > 3 && (ticks_done & 1)) drift_step();
        if (effect_mode == 2 && band_split > 0) --band_split;
        if (effect_mode == 3 && band_split < 80) ++band_split;
        if ((ticks_done & 3) == 1) {
            scene_beat &= ~beat_marker_8192;
            if (scene_beat < 576) ++scene_beat;
            timeline(scene_beat);
        }
    }
}

}  // namespace intro
