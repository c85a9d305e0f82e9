#include "scenes/scene_3.h"

#include <algorithm>

#include "core/scene_clock.h"
#include "data/art.h"
#include "effects/cell_effects.h"
#include "effects/fire.h"
#include "effects/frame_lines.h"
#include "effects/noise.h"
#include "effects/sphere.h"
#include "effects/tunnel.h"
#include "effects/tunnel_maps.h"
#include "platform/video.h"
#include "screen/canvas.h"
#include "screen/pictures.h"
#include "writer/writer.h"

namespace intro {

namespace {

// What the frame half draws: the low four bits pick the frame; while a globe
// shows, bit 4 squashes it to half height and bit 5 stretches it, a zoom step
// a tick or every second tick, up to 32 and down to 8 (16: natural height).
enum : std::uint8_t {
    mode_still = 0,         // nothing: the screen keeps the last frame
    mode_noise_band = 1,    // the dialogue in the noise band at the top
    mode_noise_screen = 2,  // the boxed words through noise
    mode_globe = 3,
    mode_burning_globe = 4,
    mode_shatter = 5,  // the picture shattered once after each beat
    frame_bits = 0x0F,
    squashing = 0x10,
    stretching = 0x20,
};

// Each line: first beat, letters; then the newline: blink beat, move beat,
// next column, rows down.
constexpr TypedLine dialogue[] = {
    typed_line(48, "LUULETKO@MUKA@ETTa", {65, 67, 2, 4}),
    typed_line(68, "PaaSISIT@TaNNE", {81, 83, 2, 4}),
    typed_line(84, "KUN@OLET@TUOMMONEN", {101, 103, 2, 4}),
    typed_line(104, "ASCII\\PASKA@]]]", {125, 127, 2, 4}),
    // The first four lines dissolve before these two.
    typed_line(152, "MENE@TAKASIN", {163, 165, 2, 4}),
    typed_line(165, "MAAN@PaaLLE@]]]", {180, 182, 2, 4}),
};

// Centred words: each newline moves the pen to the next word's start column.
constexpr TypedLine first_box_words[] = {
    typed_line(256, "JURY", {260, 262, 36, 6}),
    typed_line(262, "ON", {264, 266, 24, 6}),
    typed_line(266, "YSTaVaSI"),
};

constexpr TypedLine second_box_words[] = {
    typed_line(672, "LAMEUS", {678, 680, 36, 4}),
    typed_line(680, "EI", {682, 684, 26, 4}),
    typed_line(684, "KOSKAAN", {691, 693, 30, 4}),
    typed_line(693, "KUOLE"),
};

// Any other mode (0, 6, ...) draws nothing.
// clang-format off
void draw_frame() {
    if (effect_mode == mode_noise_band) noise_bands();
    else if (effect_mode == mode_noise_screen) noise_screen(fx_params[3]);
    else if ((effect_mode & frame_bits) == mode_globe) render_map_rows(fx_params[0], fx_params[1], 0);
    else if ((effect_mode & frame_bits) == mode_burning_globe) { render_map_rows(fx_params[0], fx_params[1], 1); fire_step(); }
    else if (effect_mode == mode_shatter) { if (fx_params[2] != 0) { shatter_screen(); fx_params[2] = 0; } }
}
// clang-format on

// The globe turns a texel every second tick, in every mode; the mode's bits
// move its zoom.
void tick_steps() {
    if (ticks_done & 1) ++fx_params[0];
    if ((effect_mode & squashing) && fx_params[1] < 32) ++fx_params[1];
    if ((effect_mode & stretching) && fx_params[1] > 8 && (ticks_done & 1)) --fx_params[1];
}

// Row r of the globe texture (64 texels a row): whole on every eighth row,
// else every eighth texel, so that the lines lie 8 rows and 8 columns apart.
void grid_row(std::uint16_t r, bool whole) {
    std::uint8_t* row = height_map + 64 * r;
    if (whole) std::fill(row, row + 64, std::uint8_t{0});
    else
        for (int c = 0; c < 64; c += 8) row[c] = 0;
}

// In the dialogue the blink step comes before the newlines, which so erase
// the pen a beat after their blink beat; in the boxes it comes after them.
// clang-format off
void timeline(std::uint16_t b) {
    if (b == 1) { fill_half_blocks(); draw_crunched(pic_face_full); effect_mode = mode_still; }
    if (b == 8) draw_crunched(pic_figure_a);
    if (b == 16) draw_crunched(pic_figure_b);
    if (b == 32) { clear_canvas(4000); fx_params[3] = 0x11; fx_params[4] = 0x11; band_row_a = 0; band_row_b = 5; band_split = 0; pen_x = 2; pen_y = 1; pen_blink = 0; effect_mode = mode_noise_band; }
    if (b >= 33 && b <= 195) pen_blink_step();
    // The head at the right speaks: its second frame for two beats in every eight.
    if (b == 48) draw_crunched(pic_line_a);
    if (b >= 49 && b <= 195) { if ((b & 7) == 0) draw_crunched(pic_head_a); if ((b & 7) == 6) draw_crunched(pic_head_b); }
    type_lines(dialogue);
    block_dissolve(b, 135, 0, canvas);
    // The band steps down four rows around the start of each new line.
    if ((b >= 71 && b <= 74) || (b >= 91 && b <= 94) || (b >= 111 && b <= 114) || (b >= 151 && b <= 154) || (b >= 171 && b <= 174)) ++band_row_a;
    if (b == 175) draw_crunched(pic_figure_a);
    // The noise stops, the text dissolves, the line is cut away and the region slides up.
    if (b == 196) fx_params[3] = 0;
    block_dissolve(b, 196, 0, canvas);
    if (b == 196) std::fill(text_memory + 512 / 2, text_memory + 912 / 2, TextCell{0, 0x00});  // bytes 512 to 911
    if (b == 212) effect_mode = mode_still;
    if (b >= 213 && b <= 235) scroll_region(0);
    // The first box grows around three centred words on a noise screen.
    if (b == 236) { clear_canvas(4000); effect_mode = mode_noise_screen; pen_x = 32; pen_y = 6; fx_params[3] = 0xCC; overlay_row = 0; fill_half_blocks(); }
    if (b == 256) fx_params[3] = 0x44;
    type_lines(first_box_words);
    if (b == 275) pen_blink = 3;
    if (b >= 237 && b <= 275) pen_blink_step();
    if (b == 272) fx_params[3] = 0;
    if (b >= 237 && b <= 287) frame_lines_step(static_cast<std::uint8_t>(b - 236));
    // The screen freezes while the globe is made; it comes up at 384 and gets
    // its grid drawn onto its texture, one row a beat.
    if (b == 287) { effect_mode = mode_still; unpack_runs(runs_scene3_map, height_map); build_sphere_map(); }
    if (b == 384) { fill_half_blocks(); effect_mode = mode_globe; fx_params[1] = 16; }
    if (b >= 384 && b <= 448) grid_row(b - 384, (b & 7) == 0);
    if (b == 464) effect_mode = mode_globe | squashing;
    if (b == 472) effect_mode = mode_globe | stretching;
    if (b == 480) { prepare_map_variant(); effect_mode = mode_burning_globe; }
    if (b == 528) effect_mode = mode_burning_globe | stretching;
    if (b == 552) effect_mode = mode_burning_globe | squashing;
    // Two full-screen pictures, the second shattered on every beat.
    if (b == 560) { effect_mode = mode_still; draw_crunched(pic_title_big); }
    if (b == 576) { effect_mode = mode_shatter; draw_crunched(pic_figure_cave); }
    // The second box, around four words; then its content dissolves.
    if (b == 672) { clear_canvas(4000); pen_x = 28; pen_y = 6; fx_params[3] = 0xAB; overlay_row = 0; }
    if (b == 672) { fill_half_blocks(); effect_mode = mode_noise_screen; }
    type_lines(second_box_words);
    if (b >= 673 && b <= 750) pen_blink_step();
    if (b == 688) fx_params[3] = 0x11;
    if (b == 712) fx_params[3] = 0;
    if (b >= 673 && b <= 723) frame_lines_step(static_cast<std::uint8_t>(b - 672));
    block_dissolve(b, 751, 0, canvas);
    if (b == 768) { effect_mode = mode_still; fill_half_blocks(); }
}
// clang-format on

}  // namespace

void run_scene_3() {
    draw_frame();
    catch_up(scene_clocks[3], tick_steps, timeline);
}

}  // namespace intro
