// The art's way in and out of the text-mode editors. Artists draw in editors
// that save .bin (character and attribute pairs, 160 bytes a row) and .xb
// (XBin: a header, optionally a palette and a font, the pairs compressed or
// not); a piece of data/ becomes such a page and a page becomes the piece's
// source again:
//
// - a picture is its cells where the show draws them on the 80 x 25 screen;
// - a half-block image is one upper-half block per cell, the cell's
//   attribute its two pixels (a texture's rows of 64 texels side by side);
// - a point object is one cell per grid cell of its dot picture: a full
//   block whose attribute is the dot's colour byte, a medium shade where a
//   point or arc line of the source puts a dot (those lines are kept as they
//   are), a space elsewhere on a dark grey ground;
// - the noise tile is its 16 x 8 attribute bytes under upper-half blocks.
//
// Importing keeps the source's header lines and comments and redraws its
// grids from the page; a page the show cannot show, or art that does not fit
// the piece's stored size, stops the tool with one line naming why.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace art_files {

constexpr int page_columns = 80;

struct Page {
    int rows = 0;
    std::vector<std::uint8_t> cells;  // character and attribute per cell, row by row

    explicit Page(int row_count = 0);
    std::uint8_t character(int row, int column) const { return cells[offset(row, column)]; }
    std::uint8_t attribute(int row, int column) const { return cells[offset(row, column) + 1]; }
    void set(int row, int column, std::uint8_t character, std::uint8_t attribute);
    // Where a cell's character lies in `cells`; row and column lie on the page.
    static std::size_t offset(int row, int column) { return 2 * static_cast<std::size_t>(row * page_columns + column); }
};

// By the name's ending, .bin or .xb.
Page read_page(const std::string& path);
void write_page(const std::string& path, const Page& page);

// The page that shows the piece held in the source at `source`.
Page export_piece(const std::string& source);

// The source text of the piece drawn anew on `page` (read from `page_name`).
std::string import_piece(const std::string& source, const Page& page, const std::string& page_name);

}  // namespace art_files
