#include "effects/landscape.h"

#include "core/random.h"
#include "effects/tunnel.h"
#include "screen/canvas.h"

namespace intro {

std::uint8_t land_texture[8192];
std::uint8_t land_colours[16 * 80];
std::int16_t land_heights[16 * 80];
std::uint8_t land_last_pos = 0;

namespace {

constexpr int map_columns = 64;
constexpr int map_rows = 128;
constexpr int depth_rows = 16;
constexpr int smooth_count = 7936;  // not 8191: the passes leave the far ends alone

constexpr std::uint8_t colour_black = 0x00;
constexpr std::uint8_t colour_sky = 0x11;

void random_heights() {
    for (std::uint8_t& h : height_map) h = static_cast<std::uint8_t>(random15() & 0x1F);
}

// Both passes work in place on the map as one line of 8192 bytes; each step
// reads neighbours the walk has not reached yet.
void smooth_heights() {
    for (int p = 1; p <= smooth_count; ++p)
        height_map[p] =
            static_cast<std::uint8_t>((height_map[p + 1] + 2 * height_map[p] + height_map[p + map_columns]) / 4);
    for (int p = 8191; p > 8191 - smooth_count; --p)
        height_map[p] =
            static_cast<std::uint8_t>((height_map[p - 1] + 2 * height_map[p] + height_map[p - map_columns]) / 4);
}

// A point at or above the highest point met so far down its column is lit;
// one below it is shaded by how far below it lies.
std::uint8_t shade(std::uint8_t depth) {
    static constexpr std::uint8_t by_quarter[4] = {0xBB, 0x99, 0x33, 0x11};
    const int d = depth / 4;
    return by_quarter[d > 3 ? 3 : d];
}

void shade_heights() {
    for (int i = 0; i < map_columns; ++i) {
        std::uint8_t h = height_map[i];
        if (height_map[map_columns + i] > h) ++h;
        for (int j = 0; j < map_rows; ++j) {
            const std::uint8_t v = height_map[j * map_columns + i];
            if (v >= h) {
                land_texture[j * map_columns + i] = 0xFF;
                h = v;
            } else {
                land_texture[j * map_columns + i] = shade(static_cast<std::uint8_t>(h - v));
            }
        }
    }
}

}  // namespace

void build_landscape(std::uint8_t mode) {
    if (mode == 0) random_heights();
    if (mode == 1) smooth_heights();
    if (mode == 2) shade_heights();
}

std::uint8_t landscape_project(std::uint8_t pos) {
    if (pos == land_last_pos) return 0;
    land_last_pos = pos;
    const int s = pos / 4;
    // Each step deeper looks one map row ahead and one map column to the
    // right, so the terrain recedes diagonally.
    for (int r = 0; r < depth_rows; ++r) {
        const int m = (r + pos) % map_rows;
        for (int x = 0; x < 80; ++x) {
            const int u = (x - r + s) & (map_columns - 1);
            const int cell = m * map_columns + u;
            const int height = height_map[cell] + r;
            land_colours[r * 80 + x] = land_texture[cell];
            land_heights[r * 80 + x] = static_cast<std::int16_t>(height > 49 ? 49 : height);
        }
    }
    return 1;
}

void landscape_draw() {
    for (int x = 0; x < 80; ++x) {
        // y counts pixels up from canvas row 50, just below the shown rows.
        int y = 0;
        for (int r = 0; r < depth_rows; ++r) {
            // The nearest row stands as a black silhouette.
            const std::uint8_t col = r == 0 ? colour_black : land_colours[r * 80 + x];
            for (; y < land_heights[r * 80 + x]; ++y) canvas[(50 - y) * 80 + x] = col;
        }
        for (; y < 51; ++y) canvas[(50 - y) * 80 + x] = colour_sky;
    }
}

}  // namespace intro
