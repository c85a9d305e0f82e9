// Effects that move whole text cells: the shatter, the status line, the
// region scroll.
#pragma once
#include <cstdint>

namespace intro {

// 255 cells copied from a neighbour nearer the centre, and five warm cells
// flicker; 515 random values.
void shatter_screen();
// Row 24, columns 1-78. 0: the status text, 1: random characters, 2: clear.
void status_line(std::uint8_t mode);
// Columns 7-21 move one text row. 0: up (rows 4-19), 1: down (rows 6-22).
void scroll_region(std::uint8_t dir);

}  // namespace intro
