#include "image_sources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>

#include "data/tables.h"
#include "screen/pictures.h"
#include "source_text.h"

namespace art {
namespace {

constexpr int max_count = 255;

using source_text::at_line;
using source_text::expect_arguments;
using source_text::fail;
using source_text::hex_byte;
using source_text::Item;
using source_text::to_int;

std::string hex(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

void read_key(const Item& item, Keys& keys) {
    expect_arguments(item, 2);
    if (item.words[1].size() != 1) fail("a key is one character");
    keys[item.words[1][0]] = hex_byte(item.words[2]);
}

std::uint8_t key_colour(const Keys& keys, char c) {
    const auto found = keys.find(c);
    if (found == keys.end()) fail(std::string("no key for '") + c + "'");
    return found->second;
}

// A pixel's colour 0-15, or -1 where the image writes nothing.
int pixel_value(char c) {
    if (c == '-') return -1;
    const int value = source_text::hex_digit(c);
    if (value < 0) fail(std::string("a pixel is a hex digit or '-', got '") + c + "'");
    return value;
}

Image read_image(const std::vector<Item>& items) {
    Image image;
    image.name = items[0].words.at(1);
    int declared_bytes = -1;
    for (const Item& item : items) {
        at_line(item.line);
        if (item.words.empty()) {
            image.grid.insert(image.grid.end(), item.grid.begin(), item.grid.end());
            continue;
        }
        const std::string& word = item.words[0];
        if (word == "image") {
            expect_arguments(item, 1);
        } else if (word == "layout") {
            expect_arguments(item, 1);
            if (item.words[1] != "cells" && item.words[1] != "texels") fail("layout is cells or texels");
            image.texels = item.words[1] == "texels";
        } else if (word == "pairs") {
            expect_arguments(item, 1);
            image.pairs = to_int(item.words[1]);
        } else if (word == "bytes") {
            expect_arguments(item, 1);
            declared_bytes = to_int(item.words[1]);
        } else {
            fail("unknown directive '" + word + "' in an image");
        }
    }
    const std::size_t width = image.texels ? 64 : 80;
    if (image.grid.empty()) fail(image.name + ": no grid");
    for (const std::string& row : image.grid)
        if (row.size() != width) fail(image.name + ": every row is " + std::to_string(width) + " pixels wide");
    if (!image.texels && image.grid.size() % 2 != 0) fail(image.name + ": cell layout needs an even number of rows");

    // Pixels become bytes in unpacking order; the unwritten ones must trail.
    bool unwritten_seen = false;
    const std::size_t rows = image.grid.size();
    const std::size_t byte_rows = image.texels ? rows : rows / 2;
    for (std::size_t t = 0; t < byte_rows; ++t) {
        for (std::size_t x = 0; x < width; ++x) {
            int value = 0;
            bool unwritten = false;
            if (image.texels) {
                const int v = pixel_value(image.grid[t][x]);
                unwritten = v < 0;
                value = v * 17;
            } else {
                const int upper = pixel_value(image.grid[2 * t][x]);
                const int lower = pixel_value(image.grid[2 * t + 1][x]);
                if ((upper < 0) != (lower < 0))
                    fail(image.name + ": cell " + std::to_string(t) + "," + std::to_string(x) + " is half written");
                unwritten = upper < 0;
                value = lower * 16 + upper;
            }
            if (unwritten) {
                unwritten_seen = true;
                continue;
            }
            if (unwritten_seen) fail(image.name + ": unwritten pixels must all come last");
            if (value == intro::runs_end)
                fail(image.name + ": byte " + std::to_string(image.bytes.size()) + " is " + hex(value) +
                     ", the end marker");
            image.bytes.push_back(static_cast<std::uint8_t>(value));
        }
    }
    if (declared_bytes != static_cast<int>(image.bytes.size()))
        fail(image.name + ": the grid writes " + std::to_string(image.bytes.size()) + " bytes, declared " +
             std::to_string(declared_bytes));
    if (image.pairs <= 0) fail(image.name + ": no pair count");
    return image;
}

// A dot at grid offset (dx, dy) from the centre as a free (radius, angle)
// that lands exactly on it; of those, the one nearest its true polar place,
// so that the object also keeps its shape when turned and scaled. Angle 0
// lies straight below the centre, 64 to the right.
template <typename Taken>
std::pair<int, int> to_polar(int dx, int dy, const Taken& taken) {
    const double radius = std::hypot(dx, dy);
    const double angle = std::atan2(dx, dy) * 128.0 / std::numbers::pi;
    std::pair<int, int> best{-1, -1};
    double best_cost = 0;
    for (int r = 0; r < 32; ++r) {
        for (int a = 0; a < 256; ++a) {
            if (design_offset(r, a) != std::make_pair(dx, dy) || taken.count({r, a}) != 0) continue;
            const double turn = std::remainder(a - angle, 256.0);
            const double cost =
                std::abs(r - radius) + std::abs(turn) * std::max(radius, 1.0) * 2 * std::numbers::pi / 256;
            if (best.first < 0 || cost < best_cost) {
                best = {r, a};
                best_cost = cost;
            }
        }
    }
    if (best.first < 0)
        fail("no free radius and angle lands on the dot at offset " + std::to_string(dx) + "," + std::to_string(dy));
    return best;
}

PointObject read_points(const std::vector<Item>& items) {
    PointObject object;
    object.name = items[0].words.at(1);
    Keys& keys = object.keys;
    int records = -1, low = -1, high = -1;
    int& centre_x = object.centre_x;
    int& centre_y = object.centre_y;
    bool centred = false;
    bool in_grid = false;  // the record being added is a dot of a grid
    std::map<std::uint8_t, int> expected_colours;
    std::map<std::pair<int, int>, int> taken;  // (radius, angle) -> line of first use
    int line = 0;                              // of the point being added
    auto add = [&](int radius, int angle, std::uint8_t colour) {
        if (radius < 0 || radius > 31) fail(object.name + ": radius index " + std::to_string(radius) + " is not 0-31");
        const auto [place, fresh] = taken.emplace(std::make_pair(radius, angle), line);
        if (!fresh)
            fail(object.name + ": radius " + std::to_string(radius) + " angle " + std::to_string(angle) +
                 " already has a point (line " + std::to_string(place->second) + ")");
        object.records.push_back({static_cast<std::uint8_t>(radius), static_cast<std::uint8_t>(angle), colour});
        object.from_grid.push_back(in_grid);
    };
    for (const Item& item : items) {
        line = item.line;
        at_line(line);
        if (item.words.empty()) {
            if (!centred) fail(object.name + ": a dot picture needs the centre first");
            ++object.grids;
            object.grid_height = std::max(object.grid_height, static_cast<int>(item.grid.size()));
            in_grid = true;
            for (std::size_t y = 0; y < item.grid.size(); ++y) {
                object.grid_width = std::max(object.grid_width, static_cast<int>(item.grid[y].size()));
                for (std::size_t x = 0; x < item.grid[y].size(); ++x) {
                    const char c = item.grid[y][x];
                    if (c == '.' || c == ' ') continue;
                    line = item.line + static_cast<int>(y);
                    at_line(line);
                    const auto [radius, angle] =
                        to_polar(static_cast<int>(x) - centre_x, static_cast<int>(y) - centre_y, taken);
                    add(radius, angle, key_colour(keys, c));
                }
            }
            in_grid = false;
            continue;
        }
        const std::string& word = item.words[0];
        if (word == "points") {
            expect_arguments(item, 1);
        } else if (word == "records") {
            expect_arguments(item, 1);
            records = to_int(item.words[1]);
        } else if (word == "radius") {
            expect_arguments(item, 2);
            low = to_int(item.words[1]);
            high = to_int(item.words[2]);
        } else if (word == "colours") {
            for (std::size_t i = 1; i < item.words.size(); ++i) {
                const std::string& entry = item.words[i];
                const auto colon = entry.find(':');
                if (colon == std::string::npos) fail("a colour count is XX:N");
                expected_colours[hex_byte(entry.substr(0, colon))] = to_int(entry.substr(colon + 1));
            }
        } else if (word == "key") {
            read_key(item, keys);
        } else if (word == "centre") {
            expect_arguments(item, 2);
            centre_x = to_int(item.words[1]);
            centre_y = to_int(item.words[2]);
            centred = true;
        } else if (word == "point") {
            expect_arguments(item, 3);
            if (item.words[3].size() != 1) fail("a point's colour is a key character");
            add(to_int(item.words[1]), to_int(item.words[2]) & 255, key_colour(keys, item.words[3][0]));
        } else if (word == "arc") {
            // arc RADIUS FIRST LAST STEP KEY: angles from FIRST towards LAST.
            expect_arguments(item, 5);
            const int first = to_int(item.words[2]), last = to_int(item.words[3]), step = to_int(item.words[4]);
            if (step <= 0) fail("an arc's step is positive");
            if (item.words[5].size() != 1) fail("an arc's colour is a key character");
            const std::uint8_t colour = key_colour(keys, item.words[5][0]);
            const int direction = last >= first ? step : -step;
            for (int a = first; direction > 0 ? a <= last : a >= last; a += direction)
                add(to_int(item.words[1]), a & 255, colour);
        } else {
            fail("unknown directive '" + word + "' in a point object");
        }
    }

    const int count = static_cast<int>(object.records.size());
    if (count != records)
        fail(object.name + ": the art has " + std::to_string(count) + " points, the object holds exactly " +
             std::to_string(records));
    int min_radius = 255, max_radius = -1;
    std::map<std::uint8_t, int> colours;
    for (const auto& record : object.records) {
        min_radius = std::min<int>(min_radius, record[0]);
        max_radius = std::max<int>(max_radius, record[0]);
        ++colours[record[2]];
    }
    if (min_radius != low || max_radius != high)
        fail(object.name + ": radius indices run " + std::to_string(min_radius) + "-" + std::to_string(max_radius) +
             ", declared " + std::to_string(low) + "-" + std::to_string(high));
    if (colours != expected_colours) {
        std::string found;
        for (const auto& [colour, n] : colours) {
            found += ' ';
            found += hex(colour);
            found += ':';
            found += std::to_string(n);
        }
        fail(object.name + ": colour counts are" + found + ", not as declared");
    }
    return object;
}

Tile read_tile(const std::vector<Item>& items) {
    Tile tile;
    tile.name = items[0].words.at(1);
    Keys& keys = tile.keys;
    std::vector<std::string> grid;
    for (const Item& item : items) {
        at_line(item.line);
        if (item.words.empty()) {
            grid.insert(grid.end(), item.grid.begin(), item.grid.end());
        } else if (item.words[0] == "key") {
            read_key(item, keys);
        } else if (item.words[0] != "tile") {
            fail("unknown directive '" + item.words[0] + "' in a tile");
        }
    }
    if (grid.size() != 8) fail(tile.name + ": a tile is 8 rows, found " + std::to_string(grid.size()));
    for (const std::string& row : grid) {
        if (row.size() != 16) fail(tile.name + ": a tile row is 16 cells");
        for (char c : row) tile.bytes.push_back(key_colour(keys, c));
    }
    return tile;
}

}  // namespace

// At scale step 0x200 the scale of radius index k is 2k; the shifts round
// towards minus infinity.
std::pair<int, int> design_offset(int radius, int angle) {
    const int scale = 2 * radius;
    return {(intro::sine_table[angle] * scale) >> 8, (intro::sine_table[(angle + 64) & 255] * scale) >> 8};
}

namespace {

Piece piece_of(const std::vector<Item>& items) {
    if (items.empty() || items[0].words.size() != 2)
        fail("a source begins with 'image NAME', 'points NAME' or 'tile NAME'");
    at_line(items[0].line);
    Piece piece;
    piece.kind = items[0].words[0];
    if (piece.kind == "image") {
        piece.image = read_image(items);
    } else if (piece.kind == "points") {
        piece.points = read_points(items);
    } else if (piece.kind == "tile") {
        piece.tile = read_tile(items);
    } else {
        fail("unknown piece '" + piece.kind + "'");
    }
    return piece;
}

}  // namespace

Piece read_piece(const std::string& path) { return piece_of(source_text::read_items(path)); }

Piece read_piece_text(const std::string& text, const std::string& name) {
    return piece_of(source_text::items_of_text(text, name));
}

std::vector<std::uint8_t> encode_runs(const Image& image, int& split_runs) {
    // Runs of equal bytes; the first run is of the value 0 that unpacking
    // starts from, and may be empty.
    struct Run {
        std::uint8_t value;
        int length;
    };
    std::vector<Run> runs{{0, 0}};
    for (std::uint8_t b : image.bytes) {
        if (b == runs.back().value && runs.back().length < max_count) ++runs.back().length;
        else runs.push_back({b, 1});
    }
    // The end pair writes the image's last byte.
    if (runs.back().length > 1) {
        --runs.back().length;
        runs.push_back({runs.back().value, 1});
    }
    split_runs = 0;
    const int needed = static_cast<int>(runs.size());
    if (needed > image.pairs)
        fail(image.name + ": the art needs " + std::to_string(needed) + " pairs, the image holds exactly " +
             std::to_string(image.pairs));
    // Fewer runs than pairs: halve the longest runs (a pair may repeat its
    // predecessor's value), never the final one.
    while (static_cast<int>(runs.size()) < image.pairs) {
        const auto longest = std::max_element(runs.begin(), runs.end() - 1,
                                              [](const Run& a, const Run& b) { return a.length < b.length; });
        if (longest->length < 2)
            fail(image.name + ": " + std::to_string(image.bytes.size()) + " bytes cannot fill " +
                 std::to_string(image.pairs) + " pairs");
        const int half = longest->length / 2;
        longest->length -= half;
        runs.insert(longest + 1, Run{longest->value, half});
        ++split_runs;
    }
    std::vector<std::uint8_t> pairs;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        pairs.push_back(k + 1 < runs.size() ? runs[k + 1].value : intro::runs_end);
        pairs.push_back(static_cast<std::uint8_t>(runs[k].length));
    }
    return pairs;
}

}  // namespace art
