#include "scenes/scene_2.h"

#include <algorithm>

#include "core/scene_clock.h"
#include "data/art.h"
#include "effects/cell_effects.h"
#include "effects/noise.h"
#include "effects/points.h"
#include "effects/tunnel.h"
#include "effects/tunnel_maps.h"
#include "platform/video.h"
#include "screen/canvas.h"
#include "screen/pictures.h"
#include "writer/writer.h"

namespace intro {

namespace {

// What the frame half draws.
enum : std::uint8_t {
    mode_still = 0,      // nothing: the picture stays as the beats drew it
    mode_band = 1,       // the noise band, standing
    mode_band_to_a = 2,  // the noise band, sliding back to the A rows
    mode_band_to_b = 3,  // the noise band, sliding over to the B rows
    mode_tunnel = 4,
    mode_figure_spins = 5,  // the tunnel, the figure spinning backwards over it
    mode_logo_spins = 6,    // the tunnel, the logo spinning forwards over it
};

// Each line: first beat, letters; then the newline: blink beat, move beat,
// next column, rows down.
constexpr TypedLine head_asks[] = {
    typed_line(48, "KUKA@SINa@OLET"),
};

constexpr TypedLine figure_answers[] = {
    typed_line(96, "SORVAL@KAUTTA@QEB"),
};

constexpr TypedLine head_answers[] = {
    typed_line(144, "SORI@MUTTA", {154, 155, 2, 4}),
    typed_line(160, "TaNNE@EI@PaaSE", {174, 175, 2, 4}),
    // Thirteen letters of a twelve-letter text: the last is the blank of its
    // terminating zero, and the pen blinks one glyph further on.
    typed_line_and_terminator(176, "FAKE\\NIMELLa"),
};

// The point object's centre is the pen, passed as signed bytes; it is ORed
// into the overlay window that the tunnel shows.
void draw_object(std::int16_t count, const std::uint8_t* points) {
    clear_canvas(2000);
    draw_point_object(fx_params[2], count, static_cast<std::int8_t>(pen_x), static_cast<std::int8_t>(pen_y), 1, points);
    render_tunnel(fx_params[0], fx_params[1]);
}

// clang-format off
void draw_frame() {
    switch (effect_mode) {
        case mode_band: case mode_band_to_a: case mode_band_to_b: noise_bands(); break;
        case mode_tunnel: render_tunnel(fx_params[0], fx_params[1]); break;
        case mode_figure_spins: draw_object(points_a_count, points_a); break;
        case mode_logo_spins: draw_object(points_b_count, points_b); break;
        default: break;
    }
}
// clang-format on

// The objects turn, the tunnel drifts and the band slides, a step a tick.
void tick_steps() {
    if (effect_mode == mode_figure_spins) fx_params[2] -= 5;
    if (effect_mode == mode_logo_spins) fx_params[2] += 2;
    if (effect_mode >= mode_tunnel && (ticks_done & 1)) drift_step();
    if (effect_mode == mode_band_to_a && band_split > 0) --band_split;
    if (effect_mode == mode_band_to_b && band_split < 80) ++band_split;
}

// Text memory bytes 512 to 911 become the word 0.
void clear_cells() { std::fill(text_memory + 512 / 2, text_memory + 912 / 2, TextCell{0, 0x00}); }

// The speaker's frames alternate every two beats. The blink steps come after
// the newlines, which so erase the pen on their blink beat, and before the
// phase 3 that ends a speech, which so erases it a beat later.
// clang-format off
void timeline(std::uint16_t b) {
    if (b == 1) { fill_half_blocks(); draw_crunched(pic_helmet_full); effect_mode = mode_still; }
    if (b == 16) draw_crunched(pic_figure_a);
    if (b == 32) { clear_canvas(4000); fx_params[3] = 0xFF; fx_params[4] = 0x11; band_row_a = 0; band_row_b = 5; band_split = 0; pen_x = 2; pen_y = 6; pen_blink = 0; effect_mode = mode_band; }
    // The head asks; the band slides from dense noise over to its line.
    type_lines(head_asks);
    if (b == 48) { effect_mode = mode_band_to_b; draw_crunched(pic_line_a); }
    if (b >= 49 && b <= 94) { if ((b & 3) == 0) draw_crunched(pic_helmet_a); if ((b & 3) == 2) draw_crunched(pic_helmet_b); pen_blink_step(); }
    if (b == 93) pen_blink = 3;
    // The figure answers on the top rows; the band slides back to them.
    if (b == 95) { fx_params[3] = 0x11; pen_x = 2; pen_y = 1; pen_blink = 0; }
    type_lines(figure_answers);
    if (b == 96) { effect_mode = mode_band_to_a; draw_crunched(pic_line_b); }
    if (b >= 97 && b <= 125) { if ((b & 3) == 0) draw_crunched(pic_figure_a); if ((b & 3) == 2) draw_crunched(pic_figure_b); pen_blink_step(); }
    if (b == 124) pen_blink = 3;
    // The head answers in three lines; the band follows them down.
    if (b == 144) { pen_x = 2; pen_y = 10; pen_blink = 0; effect_mode = mode_band_to_b; band_row_b += 4; draw_crunched(pic_line_a); }
    type_lines(head_answers);
    if (b >= 145 && b <= 203) { if ((b & 3) == 0) draw_crunched(pic_helmet_a); if ((b & 3) == 2) draw_crunched(pic_helmet_b); pen_blink_step(); }
    if (b == 202) pen_blink = 3;
    if (b >= 179 && b <= 182) band_row_b += 1;
    if (b >= 200 && b <= 203) band_row_b += 1;
    if (b == 200) draw_crunched(pic_figure_b);
    // The noise stops, the text dissolves, the line is cut away and the region slides down.
    if (b == 224) { fx_params[3] = 0; fx_params[4] = 0; }
    block_dissolve(b, 224, 0, canvas);
    if (b == 232) clear_cells();
    if (b >= 233 && b <= 255) scroll_region(1);
    // The tunnel comes back with a new texture, speeding up along one axis and
    // slowing along the other, its twist swinging from side to side.
    if (b == 256) { make_tunnel_texture(0x22, 0x33, 0xBB, 0xEE); fx_params[0] = fx_params[1] = fx_params[2] = 0; drift_u_speed = 1; drift_v_speed = 8; twist_map(0); overlay_enable = 0; }
    if (b == 287) { fill_half_blocks(); effect_mode = mode_tunnel; }
    if (b > 287) { if ((b & 31) == 0 && drift_u_speed < 8) drift_u_speed += 1; if ((b & 63) == 16 && drift_v_speed > 4) drift_v_speed -= 1; }
    if (b == 304) twist_map(1);
    if (b == 312) twist_map(2);
    if (b == 330) twist_map(1);
    if (b == 348) twist_map(0);
    if (b == 356) twist_map(0xFF);  // -1
    if (b == 364) twist_map(0xFE);  // -2
    texture_dissolve(b, 368);
    // The figure spins at the centre, shrinking; then the logo, growing.
    if (b == 432) { pen_x = 40; pen_y = 25; overlay_row = 0; overlay_enable = 1; effect_mode = mode_figure_spins; }
    if (b >= 433 && b <= 495) set_point_scale(1024 - 16 * (b - 432));
    if (b == 496) { effect_mode = mode_tunnel; overlay_enable = 0; }
    if (b == 512) { effect_mode = mode_logo_spins; overlay_enable = 1; }
    if (b >= 512 && b <= 575) set_point_scale(8 * (b - 480));
}
// clang-format on

}  // namespace

void run_scene_2() {
    draw_frame();
    catch_up(scene_clocks[2], tick_steps, timeline);
}

}  // namespace intro
