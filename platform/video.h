// The colour text page and the video services the show asks of the PC.
#pragma once
#include <cstdint>

namespace intro {

// One cell of text memory: character byte, then attribute byte
// (bits 0-3 foreground, bits 4-7 background; bit 7 is a bright background
// once blinking is disabled).
struct TextCell {
    std::uint8_t character;
    std::uint8_t attribute;
};
static_assert(sizeof(TextCell) == 2, "a text cell is one 16-bit word");

constexpr int text_columns = 80;
constexpr int text_rows = 25;
constexpr int text_cells = text_columns * text_rows;

// The 80x25 page at B800:0000; cell (r, x) sits at byte offset 160 * r + 2 * x.
extern TextCell text_memory[text_cells];

// BIOS video mode 3: 80x25 colour text. Called once, before the show.
void set_text_mode();
// Blanks the page (spaces on light grey) as the BIOS scroll service does.
void clear_text_screen();
// Attribute bit 7 selects bright backgrounds instead of blinking.
void disable_blink();
// Moves the hardware cursor; column and row are 1-based.
void place_cursor(std::uint8_t column, std::uint8_t row);

}  // namespace intro
