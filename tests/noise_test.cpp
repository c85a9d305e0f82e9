/*
 * Drives the noise effects with known canvas bytes and a seeded random state, then compares what
 * they leave with values worked out separately. The screen effects read the canvas and write
 * attributes to text_memory, while block_dissolve clears bytes in the buffer it is given. Expected
 * noise comes from replaying the same seed through the helpers in random_draws.h, so the number
 * and order of draws matter as much as the picture. The effects take their settings from shared
 * globals, which tests set before the call and put back to zero so that later tests do not inherit
 * them.
 */
#include "effects/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/random.h"
#include "core/scene_clock.h"
#include "data/art.h"
#include "platform/video.h"
#include "random_draws.h"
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
    // 35 is the last start at which 25 text rows still fit in the 60 canvas rows.
    const std::uint8_t rows[] = {0, 13, 35};
    for (const std::uint8_t row : rows) {
        overlay_row = row;
        set_random_state(5);
        noise_screen(0xFF00);  // only the low byte counts
        // The 64 draws are taken even when the mask lets none of their bits through.
        EXPECT_EQ(random_state(), testing::state_after(5, 64));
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
    // Held at 35, the window's bottom text row 24 shows canvas row 59, the last one.
    EXPECT_EQ(attribute_at(0, 7), marked(35, 7));
    EXPECT_EQ(attribute_at(24, 79), marked(59, 79));
    overlay_row = 0;
}

TEST(NoiseScreen, SixtyFourValuesRepeatDownTheScreen) {
    std::memset(canvas, 0, sizeof canvas);
    // The one lit canvas byte lies under the last text cell. Mask 0x77 never sets bit 7, so 0x80
    // there can come only from the canvas, combined by OR with the noise.
    canvas[1999] = 0x80;
    overlay_row = 0;
    set_random_state(42);
    // The state is already seeded here, so the test relies on draws_from leaving it as it was.
    const std::vector<std::uint16_t> drawn = testing::draws_from(42, 64);
    std::uint8_t table[64];
    for (int k = 0; k < 64; ++k) table[k] = static_cast<std::uint8_t>(drawn[static_cast<std::size_t>(k)] & 0x77);
    noise_screen(0x77);
    // 64 does not divide the 80 columns, so the noise shifts from one text row to the next: row 1
    // starts at cell 80 and takes entry 80 % 64 = 16.
    for (int k = 0; k < 1999; ++k) EXPECT_EQ(text_memory[k].attribute, table[k % 64]) << k;
    EXPECT_EQ(text_memory[1999].attribute, table[1999 % 64] | 0x80);
    EXPECT_EQ(text_memory[0].attribute, text_memory[64].attribute);
    EXPECT_EQ(text_memory[63].attribute, text_memory[127].attribute);
}

struct BandCase {
    std::uint8_t split;
};

class NoiseBands : public ::testing::TestWithParam<BandCase> {
protected:
    void SetUp() override {
        mark_canvas();
        band_split = GetParam().split;
        band_row_a = 4;
        band_row_b = 30;
        // Zero masks for both sources leave bare canvas bytes to compare.
        fx_params[3] = fx_params[4] = 0;
    }
    void TearDown() override { band_split = band_row_a = band_row_b = 0; }
};

// Without noise each band row shows canvas row A + t from column `split` on,
// then canvas row B + t from column 0, entering from the right.
TEST_P(NoiseBands, SourcesSplitAtBandSplit) {
    // With split 40, columns 0 to 39 show A's columns 40 to 79, and columns 40 to 79 show B's 0 to
    // 39. Split 0 is all A and split 80 all B, hence the guards below.
    const int s = GetParam().split;
    noise_bands();
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(::testing::Message() << "split " << s << ", text row " << t);
        EXPECT_EQ(attribute_at(t, 0), s < 80 ? marked(4 + t, s) : marked(30 + t, 0));
        EXPECT_EQ(attribute_at(t, 79), s > 0 ? marked(30 + t, s - 1) : marked(4 + t, 79));
        if (s < 80) {
            EXPECT_EQ(attribute_at(t, 79 - s), marked(4 + t, 79));  // source A's last column
        }
        if (s > 0) {
            EXPECT_EQ(attribute_at(t, 80 - s), marked(30 + t, 0));  // source B's first column
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Splits, NoiseBands,
                         ::testing::Values(BandCase{0}, BandCase{1}, BandCase{40}, BandCase{79}, BandCase{80}));

TEST(NoiseBandsAt79, LeftmostCellShowsColumn79OfAAndTheRestColumnsZeroTo78OfB) {
    mark_canvas();
    band_split = 79;
    band_row_a = 4;
    band_row_b = 30;
    fx_params[3] = fx_params[4] = 0;
    noise_bands();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(attribute_at(t, 0), marked(4 + t, 79)) << t;
        for (int c = 1; c < 80; ++c) EXPECT_EQ(attribute_at(t, c), marked(30 + t, c - 1)) << t << "," << c;
    }
    band_split = band_row_a = band_row_b = 0;
}

// One draw per cell in cell order, masked by the mask of the cell's source.
TEST(NoiseBandsNoise, EachCellTakesTheNextDrawUnderItsSourcesMask) {
    // An empty canvas leaves the masked draws alone in the attributes.
    std::memset(canvas, 0, sizeof canvas);
    // Source A fills columns 0 to 49 and B starts at 50, so the cells at 49 and 50 below check the
    // change of mask on both sides.
    band_split = 30;
    band_row_a = band_row_b = 0;
    fx_params[3] = 0x0F;
    fx_params[4] = 0xF0;
    set_random_state(2024);
    const std::vector<std::uint16_t> draws = testing::draws_from(2024, 320);
    noise_bands();
    EXPECT_EQ(random_state(), testing::state_after(2024, 320));
    struct Cell {
        int row, column;
        std::uint8_t mask;
    };
    for (const Cell c : {Cell{0, 0, 0x0F}, Cell{0, 49, 0x0F}, Cell{0, 50, 0xF0}, Cell{1, 0, 0x0F}, Cell{3, 79, 0xF0}}) {
        EXPECT_EQ(attribute_at(c.row, c.column), draws[static_cast<std::size_t>(c.row * 80 + c.column)] & c.mask)
            << c.row << "," << c.column;
    }
    fx_params[3] = fx_params[4] = 0;
    band_split = 0;
}

TEST(NoiseBands, WritesOnlyTheTopFourRows) {
    std::memset(canvas, 0, sizeof canvas);
    // A sentinel in every cell; from cell 320, the start of text row 4, it must survive.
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

// Does not wrap: the row must be 0 to 7 and the column 0 to 15.
std::uint8_t tile(int row, int column) { return noise_pattern[row * 16 + column]; }

// T = ticks_done: text row t shows tile row (t + T) & 7 from tile column T & 15.
// The cells are chosen where the tile's neighbouring rows and columns differ.
TEST(NoisePatternScreen, TileScrollsWithTicks) {
    std::memset(canvas, 0, sizeof canvas);
    canvas[(2 + 5) * 80 + 9] = 0x80;  // overlay window from canvas row 2
    overlay_row = 2;
    struct Shown {
        int text_row, column, tile_row, tile_column;
    };
    struct Case {
        std::uint16_t ticks;
        std::vector<Shown> cells;
    };
    // For 17 ticks both offsets are 1, so column 15 wraps to tile column 0 and text row 7 to tile
    // row 0. For 65535 they are 7 and 15, so text cell 1,1 lands on tile cell 0,0.
    const Case cases[] = {
        {0, {{0, 0, 0, 0}, {0, 15, 0, 15}, {0, 16, 0, 0}, {1, 0, 1, 0}, {2, 8, 2, 8}, {8, 0, 0, 0}}},
        {17, {{0, 0, 1, 1}, {0, 10, 1, 11}, {0, 15, 1, 0}, {6, 0, 7, 1}, {7, 0, 0, 1}}},
        {65535, {{0, 0, 7, 15}, {1, 1, 0, 0}, {3, 12, 2, 11}, {24, 79, 7, 14}}},
    };
    for (const Case& c : cases) {
        ticks_done = c.ticks;
        // The pattern is fixed data, so drawing it must not advance the random state.
        const std::uint32_t state = random_state();
        noise_pattern_screen();
        EXPECT_EQ(random_state(), state);
        for (const Shown& s : c.cells)
            EXPECT_EQ(attribute_at(s.text_row, s.column), tile(s.tile_row, s.tile_column))
                << "T " << c.ticks << ": " << s.text_row << "," << s.column;
        // Canvas row 7 seen from row 2 is text row 5. The cell 16 columns on has the same tile
        // byte without the overlay bit.
        EXPECT_EQ(attribute_at(5, 9), attribute_at(5, 9 + 16) | 0x80) << c.ticks;
        // The tile repeats every 8 rows and 16 columns.
        for (int t = 0; t + 8 < 25; ++t)
            for (int col = 0; col + 16 < 80; ++col) {
                // The overlay bit sits in one cell only, so that cell need not match its repeats.
                if ((t == 5 || t + 8 == 5) && (col == 9 || col + 16 == 9)) continue;
                ASSERT_EQ(attribute_at(t, col), attribute_at(t + 8, col)) << c.ticks;
                ASSERT_EQ(attribute_at(t, col), attribute_at(t, col + 16)) << c.ticks;
            }
    }
    ticks_done = 0;
    overlay_row = 0;
}

// The 16 origins of a 4 x 4 lattice, b * 80 + a for a, b = 0 ... 3, each once.
bool holds_the_lattice_origins(const std::uint16_t* order) {
    // Sorting a copy leaves the stored order intact. A duplicate would displace another origin and
    // fail the comparison.
    std::uint16_t sorted[16];
    std::copy(order, order + 16, sorted);
    std::sort(sorted, sorted + 16);
    const std::uint16_t origins[16] = {0, 1, 2, 3, 80, 81, 82, 83, 160, 161, 162, 163, 240, 241, 242, 243};
    return std::equal(sorted, sorted + 16, origins);
}

// Every fourth byte both ways from the origin, over rows 0-47.
bool lattice_point(int n, int origin) {
    // Origins lie in columns 0 to 3, so a byte left of the origin's column is 1 to 3 short of a
    // multiple of 4 and drops out. Twelve lattice rows of 20 points make 240 bytes, and 16 origins
    // cover 3840, which is rows 0 to 47.
    const int rel = n - origin;
    return rel >= 0 && rel % 4 == 0 && (rel / 80) % 4 == 0 && rel / 320 <= 11;
}

TEST(BlockDissolve, ClearsRowsZeroToFortySevenInSixteenBeats) {
    std::memset(canvas, 0xFF, sizeof canvas);
    set_random_state(31);
    // Beats before the start, 336, neither draw nor clear.
    for (std::uint16_t beat = 300; beat < 336; ++beat) block_dissolve(beat, 336, 0, canvas);
    EXPECT_EQ(random_state(), 31u);
    EXPECT_TRUE(std::all_of(canvas, canvas + 4800, [](std::uint8_t b) { return b == 0xFF; }));

    // Each beat clears exactly the lattice of its own entry of the order.
    for (std::uint16_t beat = 336; beat < 352; ++beat) {
        std::uint8_t before[4800];
        std::memcpy(before, canvas, sizeof before);
        block_dissolve(beat, 336, 0, canvas);
        if (beat == 336) {
            EXPECT_EQ(random_state(), testing::state_after(31, 64));
            EXPECT_TRUE(holds_the_lattice_origins(dissolve_order));
        }
        // Read after the call, because the first beat is what fills the order.
        const int origin = dissolve_order[beat - 336];
        for (int n = 0; n < 4800; ++n) {
            // The origins differ, so their lattices never overlap and each point must still be
            // 0xFF when its beat comes.
            const bool cleared_now = before[n] == 0xFF && canvas[n] == 0;
            ASSERT_EQ(cleared_now, lattice_point(n, origin)) << "beat " << beat << ", byte " << n;
        }
    }
    // Still 64 draws in all: only the starting beat shuffles.
    EXPECT_EQ(random_state(), testing::state_after(31, 64));
    for (int n = 0; n < 48 * 80; ++n) EXPECT_EQ(canvas[n], 0) << n;
    for (int n = 48 * 80; n < 4800; ++n) EXPECT_EQ(canvas[n], 0xFF) << n;

    std::memset(canvas, 0xFF, sizeof canvas);
    // After the sixteenth beat the effect is over, and a refilled canvas stays full.
    for (std::uint16_t beat = 352; beat < 400; ++beat) block_dissolve(beat, 336, 0, canvas);
    EXPECT_TRUE(std::all_of(canvas, canvas + 4800, [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(random_state(), testing::state_after(31, 64));
}

TEST(BlockDissolve, EachSetKeepsItsOwnOrder) {
    std::uint16_t set0[16];
    // Values from 1000 up are no lattice origins, so any write to set 0 would show. Set 1 keeps
    // its order in entries 16 to 31.
    for (int s = 0; s < 16; ++s) dissolve_order[s] = set0[s] = static_cast<std::uint16_t>(1000 + s);
    std::uint8_t buffer[80 * 48] = {};
    set_random_state(77);
    block_dissolve(5, 5, 1, buffer);
    EXPECT_EQ(random_state(), testing::state_after(77, 64));
    EXPECT_TRUE(holds_the_lattice_origins(dissolve_order + 16));
    for (int s = 0; s < 16; ++s) EXPECT_EQ(dissolve_order[s], set0[s]) << s;

    // A later beat of set 0 uses the order that set 0 holds, whoever stored it.
    for (int s = 0; s < 16; ++s) dissolve_order[s] = static_cast<std::uint16_t>(s == 3 ? 2 : 0);
    std::memset(buffer, 0xFF, sizeof buffer);
    // Beat 8 from start 5 takes entry 3, the only one holding 2. It is not the starting beat, so
    // the planted order is used as it stands.
    block_dissolve(8, 5, 0, buffer);
    for (int n = 0; n < 80 * 48; ++n) ASSERT_EQ(buffer[n], lattice_point(n, 2) ? 0 : 0xFF) << n;
}

}  // namespace
}  // namespace intro
