#include "effects/noise.h"

#include <algorithm>
#include <cstdint>

#include "core/random.h"
#include "core/scene_clock.h"
#include "data/art.h"
#include "platform/video.h"
#include "screen/canvas.h"

namespace intro {

std::uint16_t dissolve_order[32];

namespace {

constexpr int band_rows = 4;
constexpr int last_band_row = canvas_rows - band_rows;

}  // namespace

int overlay_window_row() { return std::min<int>(overlay_row, canvas_rows - text_rows); }

void noise_bands() {
    // Out-of-range settings are held at the canvas edge.
    const int split = std::min<int>(band_split, text_columns);
    const int row_a = std::min<int>(band_row_a, last_band_row);
    const int row_b = std::min<int>(band_row_b, last_band_row);
    for (int t = 0; t < band_rows; ++t) {
        TextCell* const cells = text_memory + t * text_columns;
        // Source A shifted left by the split, then source B entering from the right.
        const std::uint8_t* const source_a = canvas + (row_a + t) * canvas_columns + split;
        const std::uint8_t* const source_b = canvas + (row_b + t) * canvas_columns;
        int c = 0;
        for (; c < text_columns - split; ++c) {
            const auto noise = static_cast<std::uint8_t>(random15() & fx_params[3]);
            cells[c].attribute = noise | source_a[c];
        }
        for (; c < text_columns; ++c) {
            const auto noise = static_cast<std::uint8_t>(random15() & fx_params[4]);
            cells[c].attribute = noise | source_b[c - (text_columns - split)];
        }
    }
}

void noise_screen(std::uint16_t mask) {
    // 64 values reused down the screen: the pattern moves 16 columns a row.
    std::uint8_t noise[64];
    for (std::uint8_t& value : noise) value = static_cast<std::uint8_t>(random15() & mask & 0xFF);

    const std::uint8_t* const window = canvas + overlay_window_row() * canvas_columns;
    for (int k = 0; k < text_cells; ++k) text_memory[k].attribute = noise[k & 63] | window[k];
}

void noise_pattern_screen() {
    // The tile moves one row up and one column left per consumed tick.
    const int start_column = ticks_done & 15;
    const std::uint8_t* const window_top = canvas + overlay_window_row() * canvas_columns;
    for (int t = 0; t < text_rows; ++t) {
        const std::uint8_t* const tile_row = noise_pattern + ((t + ticks_done) & 7) * 16;
        const std::uint8_t* const window = window_top + t * canvas_columns;
        TextCell* const cells = text_memory + t * text_columns;
        for (int c = 0; c < text_columns; ++c) cells[c].attribute = tile_row[(start_column + c) & 15] | window[c];
    }
}

void build_dissolve_order(std::uint8_t set, std::uint16_t row_step) {
    std::uint16_t* const order = dissolve_order + 16 * (set & 1);
    int next = 0;
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) order[next++] = static_cast<std::uint16_t>(b * row_step + a);
    }
    for (int swap = 0; swap < 32; ++swap) {
        const int i = random15() & 15;
        const int j = random15() & 15;
        const std::uint16_t kept = order[i];
        order[i] = order[j];
        order[j] = kept;
    }
}

void block_dissolve(std::uint16_t beat, std::uint16_t first_beat, std::uint8_t set, std::uint8_t* buffer) {
    if (beat < first_beat) return;
    const int d = beat - first_beat;
    if (d == 0) build_dissolve_order(set, canvas_columns);
    if (d >= 16) return;

    // Every fourth byte both ways over rows 0-47; rows 48 on are never cleared.
    const int origin = dissolve_order[16 * (set & 1) + d];
    for (int k = 0; k <= 11; ++k) {
        for (int m = 0; m <= 19; ++m) buffer[origin + 320 * k + 4 * m] = 0;
    }
}

}  // namespace intro
