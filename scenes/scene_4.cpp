#include "scenes/scene_4.h"

#include "core/scene_clock.h"
#include "screen/canvas.h"

namespace intro {

namespace {

void draw_frame() {}

// One row of the scene's table per line, in the table's order.
void timeline(std::uint16_t b) {
    if (b == 383) { scene_index = scene_index_end; fill_half_blocks(); }
}

}  // namespace

void run_scene_4() {
    draw_frame();
    while (ticks_done < timer_ticks.load()) {
        ++ticks_done;
        if ((ticks_done & 3) != 0) continue;
        scene_beat &= ~beat_marker_8192;
        if (scene_beat < 576) ++scene_beat;
        timeline(scene_beat);
    }
}

}  // namespace intro
