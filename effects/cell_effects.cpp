#include "effects/cell_effects.h"

#include "core/random.h"
#include "platform/video.h"

namespace intro {

namespace {

// 79 characters: 23 spaces, the words, 21 spaces; the last space is never shown.
constexpr char status_text[] = "                       - = - precalculated animation - = -                     ";
static_assert(sizeof status_text == 80);

constexpr std::uint8_t status_attribute = 0x4F;  // white on red
constexpr int status_row = 24;

TextCell& cell_at(int row, int col) { return text_memory[row * text_columns + col]; }

// Columns 36-49 of rows 5-20 stay whole.
bool in_centre_box(int row, int col) { return col >= 36 && col <= 49 && row >= 5 && row <= 20; }

constexpr int region_left = 7;
constexpr int region_width = 15;

void copy_region_row(int from, int to) {
    for (int c = region_left; c < region_left + region_width; ++c) cell_at(to, c) = cell_at(from, c);
}

void blank_region_row(int row) {
    for (int c = region_left; c < region_left + region_width; ++c) cell_at(row, c) = {0, 0x00};
}

}  // namespace

void shatter_screen() {
    for (int n = 0; n < 255; ++n) {
        const int col = random15() % 80;
        const int row = random15() % 25;
        if (in_centre_box(row, col)) continue;
        // Near an edge a cell takes content from further in; in the middle
        // band it takes it from the side of the centre (row 12, column 40).
        int sr = row;
        int sc = col;
        if (row < 6) sr = row + 1;
        if (row > 18) sr = row - 1;
        if (col < 20) sc = col + 1;
        if (col > 60) sc = col - 1;
        if (sr == row && sc == col) {
            sr = row < 12 ? row + 1 : row - 1;
            sc = col < 40 ? col + 1 : col - 1;
        }
        cell_at(row, col) = cell_at(sr, sc);
    }
    for (int col = 38; col <= 42; ++col)
        cell_at(19, col).attribute = static_cast<std::uint8_t>((random15() & 0xEE) | 0x44);
}

void status_line(std::uint8_t mode) {
    // Columns 0 and 79 of the row are never written.
    for (int i = 0; i < 78; ++i) {
        TextCell& cell = cell_at(status_row, 1 + i);
        if (mode == 0) cell = {static_cast<std::uint8_t>(status_text[i]), status_attribute};
        if (mode == 1) cell = {static_cast<std::uint8_t>(random15() & 0xFF), status_attribute};
        if (mode == 2) cell = {0, 0x00};
    }
}

// Rows are taken in the order that reads every source row before it is overwritten.
void scroll_region(std::uint8_t dir) {
    if (dir == 0) {
        for (int r = 5; r <= 19; ++r) copy_region_row(r, r - 1);
        blank_region_row(19);
    } else {
        blank_region_row(22);
        for (int r = 20; r >= 6; --r) copy_region_row(r, r + 1);
    }
}

}  // namespace intro
