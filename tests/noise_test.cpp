#include "effects/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/random.h"
#include "core/scene_clock.h"
#include "data/art.h"
#include "platform/video.h"
#include "reference_random.h"
#include "screen/canvas.h"

namespace intro {
namespace {

std::uint8_t attribute_at(int row, int column) { return text_memory[row * 80 + column].attribute; }

// A canvas byte that names its own row and column.
std::uint8_t marked(int row, int column) { return static_cast<std::uint8_t>((row * 3 + column * 5) & 0xEE); }

void mark_canvas() {
    for (int r = 0; r < 60; ++r) {
        for (int c = 0; c < 80; ++c) canvas[r * 80 + c] = marked(r, c);
    }
}

TEST(NoiseScreen, MaskZeroShowsTheOverlayWindowExactly) {
    mark_canvas();
    for (std::uint8_t row : {0, 13, 35}) {
        overlay_row = row;
        set_random_state(5);
        noise_screen(0xFF00);  // only the low byte counts
        EXPECT_EQ(random_state(), reference::advanced(5, 64));
        for (int t = 0; t < 25; ++t) {
            for (int c = 0; c < 80; ++c) EXPECT_EQ(attribute_at(t, c), marked(row + t, c)) << t << "," << c;
        }
    }
    overlay_row = 0;
}

TEST(NoiseScreen, WindowPastTheCanvasIsHeldAtRow35) {
    mark_canvas();
    overlay_row = 200;
    noise_screen(0);
    EXPECT_EQ(attribute_at(0, 7), marked(35, 7));
    EXPECT_EQ(attribute_at(24, 79), marked(59, 79));
    overlay_row = 0;
}

TEST(NoiseScreen, SixtyFourValuesRepeatDownTheScreen) {
    std::memset(canvas, 0, sizeof canvas);
    canvas[1999] = 0x80;
    overlay_row = 0;
    set_random_state(42);
    reference::Generator g{42};
    std::uint8_t table[64];
    for (std::uint8_t& v : table) v = static_cast<std::uint8_t>(g.next() & 0x77);
    noise_screen(0x77);
    for (int k = 0; k < 1999; ++k) EXPECT_EQ(text_memory[k].attribute, table[k % 64]) << k;
    EXPECT_EQ(text_memory[1999].attribute, table[1999 % 64] | 0x80);
    EXPECT_EQ(text_memory[0].attribute, text_memory[64].attribute);
    EXPECT_EQ(text_memory[63].attribute, text_memory[127].attribute);
}

struct BandCase {
    std::uint8_t split;
};

class NoiseBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(NoiseBands, SourcesSplitAtBandSplit) {
    const int s = GetParam().split;
    mark_canvas();
    band_split = static_cast<std::uint8_t>(s);
    band_row_a = 4;
    band_row_b = 30;
    fx_params[3] = 0x01;
    fx_params[4] = 0x10;
    set_random_state(2024);
    reference::Generator g{2024};
    noise_bands();
    EXPECT_EQ(random_state(), reference::advanced(2024, 320));
    for (int t = 0; t < 4; ++t) {
        for (int c = 0; c < 80; ++c) {
            const std::uint16_t noise = g.next();
            const std::uint8_t expected = c < 80 - s ? static_cast<std::uint8_t>((noise & 0x01) | marked(4 + t, s + c))
                                                     : static_cast<std::uint8_t>((noise & 0x10) | marked(30 + t, c - 80 + s));
            EXPECT_EQ(attribute_at(t, c), expected) << "split " << s << " row " << t << " col " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Splits, NoiseBands, ::testing::Values(BandCase{0}, BandCase{1}, BandCase{40}, BandCase{79}, BandCase{80}));

TEST(NoiseBands, WritesOnlyTheTopFourRows) {
    std::memset(canvas, 0, sizeof canvas);
    for (TextCell& c : text_memory) c.attribute = 0x5A;
    band_split = 30;
    band_row_a = 0;
    band_row_b = 0;
    fx_params[3] = 0xFF;
    fx_params[4] = 0xFF;
    noise_bands();
    for (int k = 320; k < text_cells; ++k) EXPECT_EQ(text_memory[k].attribute, 0x5A) << k;
    fx_params[3] = fx_params[4] = 0;
    band_split = 0;
}

TEST(NoisePatternScreen, TileScrollsWithTicks) {
    std::memset(canvas, 0, sizeof canvas);
    canvas[(2 + 5) * 80 + 9] = 0x80;
    overlay_row = 2;
    struct Case { std::uint16_t ticks; int first_tile_row, first_tile_column; };
    const Case cases[] = {{0, 0, 0}, {17, 1, 1}, {8 * 16 + 3, 3, 3}, {65535, 7, 15}};
    for (const Case& c : cases) {
        ticks_done = c.ticks;
        const std::uint32_t state = random_state();
        noise_pattern_screen();
        EXPECT_EQ(random_state(), state);
        for (int t = 0; t < 25; ++t) {
            for (int col = 0; col < 80; ++col) {
                const int p = (c.first_tile_row + t) & 7;
                const int q = (c.first_tile_column + col) & 15;
                std::uint8_t expected = noise_pattern[p * 16 + q];
                if (t == 5 && col == 9) expected |= 0x80;
                EXPECT_EQ(attribute_at(t, col), expected) << c.ticks << ": " << t << "," << col;
            }
        }
    }
    ticks_done = 0;
    overlay_row = 0;
}

// The order block_dissolve must build for one set, from the state before it.
void expected_order(std::uint32_t state, std::uint16_t order[16]) {
    int next = 0;
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) order[next++] = static_cast<std::uint16_t>(b * 80 + a);
    }
    reference::Generator g{state};
    for (int s = 0; s < 32; ++s) {
        const int i = g.next() & 15;
        const int j = g.next() & 15;
        std::swap(order[i], order[j]);
    }
}

bool lattice_point(int n, int origin) {
    const int rel = n - origin;
    return rel >= 0 && rel % 4 == 0 && (rel / 80) % 4 == 0 && rel / 320 <= 11;
}

TEST(BlockDissolve, ClearsRowsZeroToFortySevenInSixteenBeats) {
    std::memset(canvas, 0xFF, sizeof canvas);
    set_random_state(31);
    for (scene_beat = 300; scene_beat < 336; ++scene_beat) block_dissolve(336, 0, canvas);
    EXPECT_EQ(random_state(), 31u);
    EXPECT_TRUE(std::all_of(canvas, canvas + 4800, [](std::uint8_t b) { return b == 0xFF; }));

    std::uint16_t order[16];
    expected_order(31, order);
    int cleared = 0;
    for (scene_beat = 336; scene_beat < 352; ++scene_beat) {
        block_dissolve(336, 0, canvas);
        const int now = static_cast<int>(std::count(canvas, canvas + 4800, 0));
        EXPECT_EQ(now - cleared, 240) << scene_beat;
        EXPECT_EQ(canvas[order[scene_beat - 336]], 0) << scene_beat;
        cleared = now;
    }
    for (int s = 0; s < 16; ++s) EXPECT_EQ(dissolve_order[s], order[s]) << s;
    EXPECT_EQ(random_state(), reference::advanced(31, 64));
    for (int n = 0; n < 48 * 80; ++n) EXPECT_EQ(canvas[n], 0) << n;
    for (int n = 48 * 80; n < 4800; ++n) EXPECT_EQ(canvas[n], 0xFF) << n;

    std::memset(canvas, 0xFF, sizeof canvas);
    for (scene_beat = 352; scene_beat < 400; ++scene_beat) block_dissolve(336, 0, canvas);
    EXPECT_TRUE(std::all_of(canvas, canvas + 4800, [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(random_state(), reference::advanced(31, 64));
    scene_beat = 0;
}

TEST(BlockDissolve, OneStepClearsOneLattice) {
    std::memset(canvas, 0xFF, sizeof canvas);
    set_random_state(8);
    scene_beat = 10;
    block_dissolve(10, 0, canvas);
    const int o = dissolve_order[0];
    for (int n = 0; n < 4800; ++n) EXPECT_EQ(canvas[n], lattice_point(n, o) ? 0 : 0xFF) << n;
    scene_beat = 0;
}

TEST(BlockDissolve, SetOneKeepsItsOwnOrder) {
    std::uint16_t set0[16];
    for (int s = 0; s < 16; ++s) dissolve_order[s] = set0[s] = static_cast<std::uint16_t>(1000 + s);
    std::uint8_t buffer[80 * 48] = {};
    set_random_state(77);
    scene_beat = 5;
    block_dissolve(5, 1, buffer);
    std::uint16_t order[16];
    expected_order(77, order);
    for (int s = 0; s < 16; ++s) {
        EXPECT_EQ(dissolve_order[16 + s], order[s]) << s;
        EXPECT_EQ(dissolve_order[s], set0[s]) << s;
    }
    scene_beat = 0;
}

}  // namespace
}  // namespace intro
