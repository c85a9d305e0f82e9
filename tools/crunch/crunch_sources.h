// Reader of the crunched-picture sources in data/pictures and their encoder
// into the stored byte code.
//
// Comments, grid rows and directives as every source has them (source_text.h);
// the directives of a picture:
//
//   picture NAME          the stored picture's name
//   start ROW COLUMN      the first cell of the first line
//   bytes N               the exact stored size
//   lines N               the number of rows, each ended by a new-line code
//   every_cell            the rows cover the whole 80 x 25 screen
//   glyphs / foreground / background, each followed by one grid
//
// The glyph grid shows the code page 437 characters as UTF-8, one row per
// screen row; a row's width is the number of cells that line writes. The
// colour grids have the same shape: one hex digit per cell (backgrounds 0-7),
// or "." where the colour is not seen (the foreground of a space, the
// background of a full block). Every mistake stops with the file and line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace crunch {

constexpr int any_colour = -1;

struct Cell {
    std::uint8_t character = 0x20;
    int foreground = any_colour;  // 0-15 or any_colour
    int background = any_colour;  // 0-7 or any_colour
};

struct Picture {
    std::string name;
    std::string source;  // file name, for messages
    int start_row = 0;
    int start_column = 0;
    int bytes = 0;
    int lines = 0;
    bool every_cell = false;
    std::vector<std::vector<Cell>> rows;
};

// Reads and checks one source: shape, start, ranges and allowed characters.
Picture read_picture(const std::string& path);
// The same for a source held as text, named `name` in messages.
Picture read_picture_text(const std::string& text, const std::string& name);

// The text-memory byte offset of the picture's first cell.
inline int start_offset(const Picture& picture) { return 160 * picture.start_row + 2 * picture.start_column; }

// The crunched bytes of a picture, exactly `bytes` long.
struct Encoding {
    std::vector<std::uint8_t> bytes;
    int shortest = 0;     // size of the shortest encoding found
    int split_runs = 0;   // runs that gave up a cell to a literal to fill the size
    int extra_codes = 0;  // foreground-0 codes put first once no run is left to split
};

// Stops with a message naming the picture when its art does not fit.
Encoding encode(const Picture& picture);

// The code page 437 character shown as `text` (one UTF-8 character), or -1.
int cp437_from_utf8(const std::string& text);

}  // namespace crunch
