#include "effects/sphere.h"

#include <cstdint>

#include "data/tables.h"
#include "effects/tunnel.h"
#include "effects/tunnel_maps.h"
#include "platform/video.h"

namespace intro {

std::uint8_t row_flags[50];

namespace {

constexpr int map_columns = 80;
constexpr int map_rows = 50;
// Marks a pixel row of the zoom schedule that shows no map row.
constexpr std::int16_t blank_row = 66;

// Map rows for the 50 pixel rows, scaled by zoom / 16 about the line between
// pixel rows 24 and 25.
void zoom_schedule(std::uint8_t zoom, std::int16_t schedule[map_rows]) {
    const auto q = [zoom](int k) { return static_cast<std::int16_t>((k * zoom) >> 4); };
    for (int y = 0; y < 25; ++y) schedule[y] = q(25 - y) < 25 ? static_cast<std::int16_t>(25 - q(25 - y)) : blank_row;
    for (int y = 25; y < map_rows; ++y)
        schedule[y] = q(y - 24) < 25 ? static_cast<std::int16_t>(24 + q(y - 24)) : blank_row;
}

// Texel offset + entry of a texture whose size is a power of two. An index
// past the end wraps to the start: in the fire texture the lowest bands
// reach up to 1086 with a large offset and so show its top rows.
std::uint8_t texel(const std::uint8_t* texture, unsigned size, unsigned index) { return texture[index & (size - 1)]; }

}  // namespace

void build_sphere_map() {
    for (auto& entry : tunnel_map) entry = 0;
    // From the south pole up, so that nearer latitudes overwrite farther ones.
    for (int l = 127; l >= 1; --l) {
        const int radius = sine_table[l] >> 1;
        const int centre_row = ((sine_table[(l - 64) & 255] * 20) >> 7) + 25;
        const int row_value = (l >> 1) * 64;
        for (int g = 0; g < 256; ++g) {
            const int column_field = ((g >> 2) + 1) & 63;
            const int x = ((sine_table[(g + 64) & 255] * radius) >> 8) + 40;
            const int y = centre_row - (sine_table[g] >> 5);
            if (x > 0 && x < map_columns && y > 0 && y < map_rows)
                tunnel_map[y * map_columns + x] = static_cast<std::uint16_t>(row_value + column_field);
        }
    }
}

void render_map_rows(std::uint16_t offset, std::uint16_t zoom, std::uint16_t mode) {
    place_cursor(1, 1);
    std::int16_t schedule[map_rows];
    zoom_schedule(static_cast<std::uint8_t>(zoom), schedule);

    const bool fire = (mode & 0xFF) != 0;
    const unsigned shift = offset & 63;
    const std::uint8_t* texture = height_map;
    unsigned size = sizeof height_map;
    std::uint8_t blank = 0x00;
    if (fire) {
        // Background entries are 0: with this texel cleared they show the blank colour.
        fire_buffer[shift] = 0;
        texture = fire_buffer;
        size = sizeof fire_buffer;
        blank = 0x44;
    }

    for (int t = 0; t < text_rows; ++t) {
        const int r = 2 * t;
        TextCell* cells = text_memory + t * text_columns;
        if (schedule[r] == blank_row) {
            // Cleared once, on the first call that finds the row blank after drawing it.
            if (row_flags[r] == 1) {
                row_flags[r] = 0;
                for (int c = 0; c < text_columns; ++c) cells[c].attribute = blank;
            }
            continue;
        }
        const std::uint16_t* upper = tunnel_map + schedule[r] * map_columns;
        const std::uint16_t* lower = schedule[r + 1] != blank_row ? tunnel_map + schedule[r + 1] * map_columns : upper;
        for (int c = 0; c < text_columns; ++c) {
            auto attribute = static_cast<std::uint8_t>((texel(texture, size, shift + lower[c]) & 0xF0) |
                                                       (texel(texture, size, shift + upper[c]) & 0x0F));
            // Fire colours only: red, brown, light red and yellow.
            if (fire) attribute = (attribute | 0x44) & 0xEE;
            cells[c].attribute = attribute;
        }
        row_flags[r] = 1;
    }
}

}  // namespace intro
