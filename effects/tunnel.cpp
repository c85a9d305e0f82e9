#include "effects/tunnel.h"

#include <cstdint>

#include "core/random.h"
#include "core/scene_clock.h"
#include "data/tables.h"
#include "effects/noise.h"
#include "effects/tunnel_maps.h"
#include "platform/video.h"
#include "screen/canvas.h"

namespace intro {

std::uint8_t height_map[8192];

namespace {

constexpr int texture_side = 64;
constexpr int texture_texels = texture_side * texture_side;

std::uint8_t low_byte(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

void make_tunnel_texture(std::uint16_t c0, std::uint16_t c1, std::uint16_t c2, std::uint16_t c3) {
    std::uint8_t* const texel = height_map;

    // Column by column: this fixes where each random value lands.
    for (int x = 0; x < texture_side; ++x) {
        for (int y = 0; y < texture_side; ++y) texel[y * texture_side + x] = static_cast<std::uint8_t>(random15() & 3);
    }

    // Two smoothing passes, forward then backward, each reading only texels it
    // has not yet written; the rows run on as one line.
    for (int n = 1; n <= 3968; ++n) {
        texel[n] = static_cast<std::uint8_t>((texel[n + 1] + 2 * texel[n] + texel[n + texture_side]) >> 2);
    }
    for (int n = 4094; n >= 127; --n) {
        texel[n] = static_cast<std::uint8_t>((texel[n - 1] + 2 * texel[n] + texel[n - texture_side]) >> 2);
    }

    const std::uint8_t colour[4] = {low_byte(c0), low_byte(c1), low_byte(c2), low_byte(c3)};
    for (int n = 0; n < texture_texels; ++n) texel[n] = colour[texel[n]];

    // A black grid two texels wide every 16 columns and rows.
    for (int line = 0; line < texture_side; line += 16) {
        for (int k = 0; k < texture_side; ++k) {
            texel[k * texture_side + line] = 0;
            texel[k * texture_side + line + 1] = 0;
        }
        for (int k = 0; k < texture_side; ++k) {
            texel[line * texture_side + k] = 0;
            texel[(line + 1) * texture_side + k] = 0;
        }
    }

    // Rows 64-127 repeat the texture, so lookups past row 63 need no wrap.
    for (int n = 0; n < texture_texels; ++n) texel[texture_texels + n] = texel[n];
}

void render_tunnel(std::uint16_t u, std::uint16_t v) {
    // A plain sum: an angle past 63 reads on into the next texture row.
    const std::uint8_t* const texture = height_map + (u & 63) * texture_side + (v & 63);
    const bool overlay = (overlay_enable & 1) != 0;
    const std::uint8_t* const window = canvas + overlay_window_row() * canvas_columns;

    for (int t = 0; t < text_rows; ++t) {
        const std::uint16_t* const upper = twisted_map + 2 * t * text_columns;
        const std::uint16_t* const lower = upper + text_columns;
        TextCell* const cells = text_memory + t * text_columns;
        for (int c = 0; c < text_columns; ++c) {
            auto attribute = static_cast<std::uint8_t>((texture[lower[c]] & 0xF0) | (texture[upper[c]] & 0x0F));
            if (overlay) attribute |= window[t * canvas_columns + c];
            cells[c].attribute = attribute;
        }
    }
}

void texture_dissolve(std::uint16_t beat, std::uint16_t first_beat) {
    if (beat < first_beat) return;
    const int d = beat - first_beat;

    if (d == 0) build_dissolve_order(0, texture_side);
    if (d >= 16) return;

    // Every fourth texel both ways over rows 0-123: the two copies of the
    // texture change at the same points and stay equal.
    const int origin = dissolve_order[d];
    for (int k = 0; k <= 30; ++k) {
        for (int m = 0; m <= 15; ++m) {
            std::uint8_t& texel = height_map[origin + 256 * k + 4 * m];
            texel = dissolve_remap[texel & 15];
        }
    }
}

}  // namespace intro
