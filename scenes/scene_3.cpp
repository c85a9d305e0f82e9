#include "scenes/scene_3.h"

#include "core/scene_clock.h"
#include "screen/canvas.h"

namespace intro {

namespace {

void draw_frame() {}

// One row of the scene's table per line, in the table's order.
void timeline(std::uint16_t b) {
    if (b == 768) { effect_mode = 0; fill_half_blocks(); scene_index = 4; scene_beat = beat_marker_8192; }
}

}  // namespace

void frame_lines_step(std::uint8_t k) {
    canvas[3 * 80 + 15 + k] = 0xEF;
    canvas[22 * 80 + 65 - k] = 0xFE;
    if (k & 1) {
        const int j = (k - 1) / 2;
        canvas[j * 80 + 14] = 0xEE;
        canvas[(25 - j) * 80 + 15] = 0xFF;
        canvas[j * 80 + 65] = 0xFF;
        canvas[(25 - j) * 80 + 66] = 0xEE;
    }
}

void run_scene_3() {
    draw_frame();
    while (ticks_done < timer_ticks.load()) {
        ++ticks_done;
        if (ticks_done & 1) ++fx_params[0];
        if ((effect_mode & 0x10) && fx_params[1] < 32) ++fx_params[1];
        if ((effect_mode & 0x20) && fx_params[1] > 8 && (ticks_done & 1)) --fx_params[1];
        if ((ticks_done & 3) == 1) {
            scene_beat &= ~beat_marker_4096;
            fx_params[2] = 1;
            if (scene_beat < 768) ++scene_beat;
            timeline(scene_beat);
        }
    }
}

}  // namespace intro
