#include "effects/tunnel_maps.h"

#include <cstdint>

#include "core/random.h"
#include "data/tables.h"

namespace intro {

std::uint16_t tunnel_map[4000];
std::uint16_t twisted_map[4000];
std::uint8_t fire_buffer[1024];

namespace {

constexpr int map_columns = 80;
constexpr int map_rows = 50;
constexpr int map_entries = map_columns * map_rows;

// No sample can write this: its row field would be 104.
constexpr std::uint16_t unwritten = 6666;

}  // namespace

void build_tunnel_map() {
    for (std::uint16_t& entry : tunnel_map) entry = unwritten;

    // Rings from the centre outwards, so a pixel keeps its outermost sample.
    for (int radius = 1; radius <= 63; ++radius) {
        const int depth = (64 - radius) * (64 - radius) / 112;
        // Angle 255 is never sampled.
        for (int angle = 0; angle <= 254; ++angle) {
            // Both divisions truncate toward zero.
            const int x = radius * sine_table[angle] / 128;
            const int y = radius * sine_table[(angle + 64) & 255] / 128;
            const int column = x + 40;
            const int row = y + 25;
            if (column < 0 || column >= map_columns || row < 0 || row >= map_rows) continue;
            tunnel_map[row * map_columns + column] = static_cast<std::uint16_t>(depth * 64 + (angle >> 2));
        }
    }

    // Holes take the last real entry before them; the first entry has none.
    for (int n = 0; n < map_entries; ++n) {
        if (tunnel_map[n] == unwritten) tunnel_map[n] = n == 0 ? 0 : tunnel_map[n - 1];
    }
}

void twist_map(std::uint16_t amount) {
    const int turn = static_cast<std::int8_t>(amount & 0xFF);
    // The rim (ring 0) turns by 10 x amount, ring 40 not at all; the shift is
    // arithmetic, so negative turns round down.
    std::int16_t shift[64];
    for (int k = 0; k < 64; ++k) shift[k] = static_cast<std::int16_t>(((40 - k) * turn) >> 2);

    for (int n = 0; n < map_entries; ++n) {
        const std::uint16_t e = tunnel_map[n];
        const int column = (e + shift[e >> 6]) & 0x3F;
        twisted_map[n] = static_cast<std::uint16_t>((e & 0xFFC0) | column);
    }
}

void prepare_map_variant() {
    // Rows become 16 texels wide; the angle keeps its low four bits, so the
    // texture goes round four times per turn.
    for (std::uint16_t& e : tunnel_map) e = static_cast<std::uint16_t>(((e >> 6) & 63) * 16 + (e & 15));

    // One random value per byte, kept or not: column 0 white, column 7 black,
    // and the rows from 48 on never darker than 0x44 in either nibble.
    for (int i = 0; i < 1024; ++i) {
        auto value = static_cast<std::uint8_t>(random15() & 0xFF);
        if (i % 16 == 0) value = 0xFF;
        if (i % 16 == 7) value = 0;
        if (i > 768) value |= 0x44;
        fire_buffer[i] = value;
    }
}

}  // namespace intro
