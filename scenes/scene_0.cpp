#include "scenes/scene_0.h"

#include "core/scene_clock.h"
#include "data/art.h"
#include "effects/noise.h"
#include "effects/tunnel.h"
#include "screen/canvas.h"
#include "screen/pictures.h"
#include "writer/writer.h"

namespace intro {

namespace {

// Each line: first beat, letters; then the newline: blink beat, move beat,
// next column, rows down.
constexpr TypedLine first_block[] = {
    typed_line(192, "TaMaN@PaIVaN", {209, 210, 2, 4}),
    typed_line(211, "MULTIMEDIANUORI", {225, 226, 2, 4}),
    typed_line(227, "KaYTTaa@HYVaKSEEN", {243, 244, 2, 4}),
    typed_line(245, "PENTIUM\\POHJAISEN", {261, 262, 2, 4}),
    typed_line(263, "TIETOKONESUKUPOLVENUUSIA@RAJATTOMIA", {297, 298, 2, 4}),  // wraps after 19 letters
    typed_line(299, "MAHDOLLISUUKSIA"),
};

constexpr TypedLine second_block[] = {
    typed_line(384, "TaMa@TARINA@KERTOO", {401, 402, 2, 4}),
    typed_line(403, "NUOREN@ELaMaSTa", {417, 418, 2, 4}),
    typed_line(419, "JA@KUOLEMASTA", {431, 432, 2, 4}),
    typed_line(433, "NYKYISESSa", {442, 443, 2, 4}),
    typed_line(444, "PIMEYDEN@MAAILMASSA"),
};

// The tunnel on every frame; the canvas shows through it from beat 1.
void draw_frame() { render_tunnel(fx_params[0], fx_params[1]); }

void tick_steps() {
    if (ticks_done & 1) drift_step();
}

// On the newlines' blink beats the blink steps below erase the pen at once.
// clang-format off
void timeline(std::uint16_t b) {
    if (b == 1) overlay_enable = 1;
    if (b == 128) { pen_x = 2; pen_y = 2; pen_blink = 0; overlay_row = 0; }
    type_lines(first_block);
    // The first block's last line lies below the window: scroll it into view.
    if (b >= 288 && b <= 313 && (b & 1) == 0) ++overlay_row;
    if (b >= 128 && b <= 335) pen_blink_step();
    block_dissolve(b, 336, 0, canvas);
    // Back to the top for the second block, without an erase: the canvas is clear.
    if (b == 368) { pen_blink = 1; overlay_row = 0; }
    if (b == 369) { pen_x = 2; pen_y = 2; }
    type_lines(second_block);
    if (b >= 369 && b <= 471) pen_blink_step();
    // Half the second block dissolves, then the window jumps to empty rows.
    if (b < 480) block_dissolve(b, 472, 0, canvas);
    if (b == 477) overlay_row = 25;
    // The two images slide through the window: one in from the top, then
    // out again as the other comes in from the bottom; then it dissolves.
    if (b == 480) { clear_canvas(4000); unpack_runs(runs_scene0_top, canvas + 2 * canvas_columns); }
    if (b >= 481 && b <= 504) --overlay_row;
    if (b == 515) unpack_runs(runs_scene0_low, canvas + 25 * canvas_columns);
    if (b >= 516 && b <= 539) ++overlay_row;
    block_dissolve(b, 560, 0, canvas);
    if (b == 576) fill_half_blocks();
}
// clang-format on

}  // namespace

void run_scene_0() {
    draw_frame();
    catch_up(scene_clocks[0], tick_steps, timeline);
}

}  // namespace intro
