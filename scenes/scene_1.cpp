#include "scenes/scene_1.h"

#include "core/scene_clock.h"
#include "data/art.h"
#include "effects/cell_effects.h"
#include "effects/landscape.h"
#include "effects/noise.h"
#include "effects/points.h"
#include "screen/canvas.h"
#include "screen/pictures.h"
#include "writer/writer.h"

namespace intro {

namespace {

// What the frame half draws.
enum : std::uint8_t {
    mode_strong_noise = 1,  // the image through static of the eight dark colours
    mode_light_noise = 2,   // the image through dark blue static
    mode_still = 3,         // nothing: the screen keeps what the beats drew
    mode_figure = 4,        // the figure turning over the image
    mode_landscape = 6,     // the landscape, when the view has moved
    mode_flight = 7,        // the figure flying over the landscape
};

// The point object's centre is the pen, passed as signed bytes.
void draw_figure() {
    draw_point_object(fx_params[0], points_a_count, static_cast<std::int8_t>(pen_x), static_cast<std::int8_t>(pen_y), 0,
                      points_a);
}

// clang-format off
void draw_frame() {
    switch (effect_mode) {
        case mode_strong_noise: noise_screen(0x77); break;
        case mode_light_noise: noise_screen(0x11); break;
        case mode_figure: picture_to_canvas(); draw_figure(); present_canvas(); break;
        case mode_landscape: if (landscape_project(fx_params[1]) == 1) { landscape_draw(); present_canvas(); } break;
        case mode_flight: landscape_project(fx_params[1]); landscape_draw(); draw_figure(); present_canvas(); break;
        default: break;
    }
}
// clang-format on

// The figure turns a step a tick; the view moves on over the landscape all
// scene long, faster in flight.
void tick_steps() {
    ++fx_params[0];
    if (effect_mode == mode_flight) fx_params[1] += 2;
    if (ticks_done & 1) ++fx_params[1];
}

// clang-format off
void timeline(std::uint16_t b) {
    if (b == 1) { effect_mode = mode_strong_noise; clear_canvas(4000); overlay_row = 0; }
    if (b == 8) unpack_runs(runs_scene1, canvas);
    if (b == 40) effect_mode = mode_light_noise;
    // The image and the two title boxes in turn under the status line, while
    // the landscape is built stage by stage.
    if (b == 56) { effect_mode = mode_still; noise_screen(0); status_line(0); build_landscape(0); }
    if (b == 96) { fill_half_blocks(); draw_crunched(pic_titlebox_a); status_line(0); build_landscape(1); }
    if (b == 144) { fill_half_blocks(); noise_screen(0); status_line(0); build_landscape(1); }
    if (b == 192) { fill_half_blocks(); draw_crunched(pic_titlebox_b); status_line(0); build_landscape(2); }
    if (b == 240) { fill_half_blocks(); noise_screen(0); status_line(0); expand_packed_canvas(); }
    if (b >= 273 && b <= 287) status_line(1);
    if (b == 288) status_line(2);
    // The figure climbs from the bottom, drifts right, grows and shrinks.
    if (b == 288) { pen_x = 25; pen_y = 45; effect_mode = mode_figure; set_point_scale(512); }
    if (b > 288 && (b & 1)) pen_x += 1;
    if (b >= 289 && b <= 304) pen_y -= 2;
    if (b >= 289 && b <= 335) set_point_scale(512 + 8 * (b - 288));
    if (b >= 337 && b <= 383) set_point_scale(896 - 16 * (b - 336));
    if (b == 384) effect_mode = mode_landscape;
    // The figure flies in from the left and leaves through the top right, shrinking.
    if (b == 480) { pen_x = 0; pen_y = 20; set_point_scale(768); effect_mode = mode_flight; }
    if (b >= 481 && b <= 575) { if (b & 1) pen_x += 1; if (b % 4 == 0) pen_y -= 1; set_point_scale(768 - 8 * (b - 480)); }
    // Scene 2 draws mode 3 as its noise band until its first beat.
    if (b == 576) effect_mode = mode_still;
}
// clang-format on

}  // namespace

void run_scene_1() {
    draw_frame();
    catch_up(scene_clocks[1], tick_steps, timeline);
}

}  // namespace intro
