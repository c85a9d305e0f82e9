// Readers of the art sources in data/images and their encoders into stored
// bytes: run-length images, point objects and the noise tile.
//
// Comments, grid rows and directives as every source has them (source_text.h);
// a source's first directive names the kind of piece and the stored array.
// Every mistake stops with the file and line.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace art {

// A half-block image. Cell layout: 80 pixels wide, pixel rows 2t and 2t + 1
// make the byte of text row t (low nibble upper, high nibble lower). Texel
// layout: 64 wide, one byte k * 17 per pixel. "-" marks trailing pixels that
// the image does not write.
struct Image {
    std::string name;
    bool texels = false;
    int pairs = 0;                    // exact stored pair count
    std::vector<std::string> grid;    // the rows as drawn
    std::vector<std::uint8_t> bytes;  // what unpacking writes, in order
};

// Colour keys of point objects and tiles: one character stands for a byte.
using Keys = std::map<char, std::uint8_t>;

// A point object: records (radius index, angle, colour) in drawing order.
struct PointObject {
    std::string name;
    std::vector<std::array<std::uint8_t, 3>> records;
    std::vector<bool> from_grid;  // per record: a dot of a grid, not of a point or arc line
    Keys keys;
    int centre_x = 0, centre_y = 0;  // the grid cell of the centre
    int grids = 0;                   // blocks of grid rows, each laid over the same cells
    int grid_width = 0, grid_height = 0;
};

// The noise tile: 8 rows of 16 attribute bytes.
struct Tile {
    std::string name;
    std::vector<std::uint8_t> bytes;
    Keys keys;
};

// Whichever piece a source holds; `kind` is its first directive.
struct Piece {
    std::string kind;  // "image", "points" or "tile"
    Image image;
    PointObject points;
    Tile tile;
};

// Reads and checks one source: sizes, counts and ranges it declares.
Piece read_piece(const std::string& path);
// The same for a source held as text, named `name` in messages.
Piece read_piece_text(const std::string& text, const std::string& name);

// The (value, count) pairs of an image, exactly `pairs` of them, the last one
// (0xFD, 1). `split_runs` receives how many runs were split to reach the
// count. Stops with a message when the art cannot be made to fit.
std::vector<std::uint8_t> encode_runs(const Image& image, int& split_runs);

// The offset from the centre, in grid cells, at which a record lands when
// drawn unrotated at scale step 0x200.
std::pair<int, int> design_offset(int radius, int angle);

}  // namespace art
