#include "scenes/scene_0.h"

#include "core/scene_clock.h"
#include "screen/canvas.h"

namespace intro {

namespace {

void draw_frame() {}

// One row of the scene's table per line, in the table's order.
void timeline(std::uint16_t b) {
    if (b == 576) { ++scene_index; scene_beat = beat_marker_4096; fill_half_blocks(); }
}

}  // namespace

void run_scene_0() {
    draw_frame();
    while (ticks_done < timer_ticks.load()) {
        ++ticks_done;
        if (ticks_done & 1) drift_step();
        if ((ticks_done & 3) == 1 && scene_beat < beat_marker_4096) {
            ++scene_beat;
            timeline(scene_beat);
        }
    }
}

}  // namespace intro
