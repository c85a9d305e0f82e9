// The 80x50 half-block canvas, the prepared picture, and their presentation.
#pragma once
#include <cstdint>

namespace intro {

// 80 columns x 60 rows, read in one of two layouts: pixel layout (rows 0-49
// are pixel rows, colour k stored as k * 17) or cell layout (one attribute-
// form byte per text cell: low nibble the upper pixel, high nibble the lower).
constexpr int canvas_columns = 80;
constexpr int canvas_rows = 60;
extern std::uint8_t canvas[canvas_columns * canvas_rows];
// 80 x 50 pixels, pixel layout: the background scene 1 copies every frame.
extern std::uint8_t picture[80 * 50];

// The upper-half-block character that makes one text cell two pixels.
constexpr std::uint8_t half_block = 0xDF;

// Shows canvas rows 0-49 (pixel layout): attribute bytes only.
void present_canvas();
// Every cell becomes the half block, black over black.
void fill_half_blocks();
// Zeroes canvas bytes 0 ... count - 1.
void clear_canvas(std::uint16_t count);
void picture_to_canvas();
// Canvas text rows 0-24 (cell layout) into the 50 pixel rows of picture.
void expand_packed_canvas();

}  // namespace intro
