#include "scenes/scene_4.h"

#include "core/scene_clock.h"
#include "effects/noise.h"
#include "screen/canvas.h"
#include "writer/writer.h"

namespace intro {

namespace {

// What the frame half draws; scene 3 leaves mode 0.
enum : std::uint8_t {
    mode_noise = 0,    // dark blue static
    mode_pattern = 1,  // the scrolling tile of static
};

// Each line: first beat, letters; then the newline: blink beat, move beat,
// next column, rows down. A ` (0x60) is the two dots alone, a quotation mark.
constexpr TypedLine first_block[] = {
    typed_line(96, "HUOM]", {101, 103, 2, 4}),
    typed_line(103, "TaMa@`INTRO`", {115, 117, 2, 4}),
    typed_line(117, "`KOODATTIIN`", {129, 131, 2, 4}),
    typed_line(131, "LAADUKKAALLA", {143, 145, 2, 4}),
    // A gap before the last two lines.
    typed_line(145, "MERKKIMIKROLLA", {160, 162, 2, 8}),
    typed_line(162, "INTEL@INSIDE", {174, 176, 2, 4}),
    typed_line(176, "^O^^@PROCESSOR"),
};

constexpr TypedLine credits[] = {
    typed_line(210, "KOODI@HELMOR", {222, 224, 2, 4}),
    typed_line(224, "MUSA@KLA", {232, 234, 2, 4}),
    // 132 letters: six pen rows of 19 and one of 18.
    typed_line(234,
               "GREETS@HOPRAK@MURVA"
               "NTELI@QOS@TUK@DRUV@"
               "YFNO@PELMOK@SIRUT@@"
               "HEB@KANTELOR@RAVOS@"
               "FENTUK@GLIP@WUB@XO@"
               "TARMOLINI@VELKOSTA@"
               "JORPAS@NUPPA@ZIRKO"),
};

void draw_frame() {
    switch (effect_mode) {
        case mode_noise: noise_screen(0x11); break;
        case mode_pattern: noise_pattern_screen(); break;
        default: break;
    }
}

// The blink steps come before the newlines: each erases the pen a beat after
// its blink beat, and the move comes before the next line's first letter.
// clang-format off
void timeline(std::uint16_t b) {
    if (b == 1) { clear_canvas(4000); pen_blink = 3; pen_x = 2; pen_y = 2; overlay_row = 0; effect_mode = mode_noise; }
    if (b >= 48 && b <= 195) pen_blink_step();
    type_lines(first_block);
    // The block scrolls up until only its last two lines show, then dissolves.
    if (b >= 150 && b <= 170) ++overlay_row;
    block_dissolve(b, 192, 0, canvas);
    // The credits over the pattern; the greetings scroll up a row every fourth beat.
    if (b >= 209 && b <= 383) pen_blink_step();
    if (b == 205) effect_mode = mode_pattern;
    if (b == 208) pen_blink = 3;
    if (b == 210) { pen_x = 2; pen_y = 2; overlay_row = 0; }
    type_lines(credits);
    if (b >= 288 && b <= 335 && b % 4 == 0) ++overlay_row;
    // The show ends on a black screen.
    if (b == 383) fill_half_blocks();
}
// clang-format on

}  // namespace

void run_scene_4() {
    draw_frame();
    catch_up(scene_clocks[4], nullptr, timeline);
}

}  // namespace intro
