#include "effects/landscape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/random.h"
#include "effects/tunnel.h"
#include "screen/canvas.h"

namespace intro {
namespace {

int at(int row, int col) { return row * 64 + col; }

// The state the program starts in: no projection yet, land_last_pos 0.
class LandscapeAtStart : public ::testing::Test {
protected:
    void SetUp() override { land_last_pos = 0; }
};

TEST_F(LandscapeAtStart, FirstProjectionAtZeroAndRepeatedPositionsDoNothing) {
    // land_last_pos starts at 0, so position 0 first does nothing.
    std::fill(std::begin(land_colours), std::end(land_colours), 0x5A);
    std::fill(std::begin(land_heights), std::end(land_heights), 7);
    EXPECT_EQ(landscape_project(0), 0);
    EXPECT_EQ(land_colours[0], 0x5A);
    EXPECT_EQ(land_heights[16 * 80 - 1], 7);

    std::fill(std::begin(height_map), std::end(height_map), 3);
    EXPECT_EQ(landscape_project(9), 1);
    EXPECT_EQ(land_heights[0], 3);
    EXPECT_EQ(land_last_pos, 9);
    std::fill(std::begin(land_colours), std::end(land_colours), 0x5A);
    EXPECT_EQ(landscape_project(9), 0);
    EXPECT_EQ(land_colours[0], 0x5A);
}

TEST(BuildLandscape, RandomHeightsTakeTheLowFiveBitsOfEightThousandDraws) {
    set_random_state(12345);
    build_landscape(0);
    const std::uint32_t after = random_state();

    set_random_state(12345);
    for (int i = 0; i < 8192; ++i) ASSERT_EQ(height_map[i], random15() & 0x1F) << "byte " << i;
    EXPECT_EQ(after, random_state());
}

TEST(BuildLandscape, OtherModesDoNothing) {
    std::fill(std::begin(height_map), std::end(height_map), 7);
    height_map[100] = 30;
    std::fill(std::begin(land_texture), std::end(land_texture), 0x42);
    set_random_state(99);
    build_landscape(3);
    build_landscape(255);
    EXPECT_EQ(random_state(), 99u);
    EXPECT_EQ(height_map[100], 30);
    EXPECT_EQ(height_map[101], 7);
    EXPECT_EQ(land_texture[0], 0x42);
}

TEST(BuildLandscape, SmoothingKeepsRandomHeightsInRangeAndTheFirstByte) {
    set_random_state(777);
    build_landscape(0);
    const std::uint8_t first = height_map[0];
    build_landscape(1);
    EXPECT_EQ(height_map[0], first);
    for (int i = 0; i < 8192; ++i) ASSERT_LE(height_map[i], 31) << "byte " << i;
}

// A spike of 16 at 4000, worked by hand. Forward (ascending) it feeds 3936
// and 3999 from above, reading only bytes not yet walked: 4, 4 and 8 at 4000.
// Backward (descending) it spreads those values down again.
TEST(BuildLandscape, SmoothingWalksForwardThenBackwardOverThePreviousValues) {
    std::fill(std::begin(height_map), std::end(height_map), 0);
    height_map[4000] = 16;
    build_landscape(1);
    struct Cell {
        int index, height;
    };
    const Cell cells[] = {
        {3936, 2},  // (0 + 8 + 0) / 4
        {3937, 1},  // (4 + 0 + 0) / 4
        {3999, 2},  // (0 + 8 + 0) / 4
        {4000, 6},  // (4 + 16 + 4) / 4
        {4001, 2},  // (8 + 0 + 0) / 4
        {4063, 1},  // (0 + 0 + 4) / 4
        {4064, 2},  // (0 + 0 + 8) / 4
    };
    int total = 0;
    for (const Cell& c : cells) {
        EXPECT_EQ(height_map[c.index], c.height) << "byte " << c.index;
        total += c.height;
    }
    int all = 0;
    for (const std::uint8_t h : height_map) all += h;
    EXPECT_EQ(all, total);  // nothing else was touched
}

// A single spike at 8000, worked by hand: the forward pass stops at 7936, so
// the spike only reaches 7936 forward; backward it spreads to 8001 and 8064.
TEST(BuildLandscape, SmoothingRangesAroundTheFarEnd) {
    std::fill(std::begin(height_map), std::end(height_map), 0);
    height_map[8000] = 16;
    height_map[0] = 31;
    build_landscape(1);
    EXPECT_EQ(height_map[0], 31);
    EXPECT_EQ(height_map[7936], 2);  // 4 forward, then (0 + 8 + 0) / 4
    EXPECT_EQ(height_map[7937], 1);  // backward only: (4 + 0 + 0) / 4
    EXPECT_EQ(height_map[7999], 0);
    EXPECT_EQ(height_map[8000], 9);  // (0 + 32 + 4) / 4
    EXPECT_EQ(height_map[8001], 4);
    EXPECT_EQ(height_map[8064], 4);
    EXPECT_EQ(height_map[8063], 0);
}

TEST(BuildLandscape, ShadingOfAColumnThatNeverFalls) {
    std::fill(std::begin(height_map), std::end(height_map), 0);
    for (int j = 0; j < 128; ++j) height_map[at(j, 5)] = static_cast<std::uint8_t>(std::min(j, 31));
    build_landscape(2);
    EXPECT_EQ(land_texture[at(0, 5)], 0xBB);  // row 1 is higher: the reference starts one above row 0
    for (int j = 1; j < 128; ++j) ASSERT_EQ(land_texture[at(j, 5)], 0xFF) << "row " << j;
    // A flat column: every row at the reference height is white.
    for (int j = 0; j < 128; ++j) ASSERT_EQ(land_texture[at(j, 6)], 0xFF) << "row " << j;
}

TEST(BuildLandscape, ShadingByDepthBelowTheHighestPointSoFar) {
    struct Case {
        std::uint8_t height;
        std::uint8_t colour;
    };
    // Row 0 is 31 and row 1 not higher, so the reference height stays 31.
    const Case cases[] = {{31, 0xFF}, {30, 0xBB}, {28, 0xBB}, {27, 0x99}, {24, 0x99},
                          {23, 0x33}, {20, 0x33}, {19, 0x11}, {0, 0x11},  {31, 0xFF}};
    std::fill(std::begin(height_map), std::end(height_map), 0);
    for (int j = 0; j < 10; ++j) height_map[at(j, 63)] = cases[j].height;
    build_landscape(2);
    for (int j = 0; j < 10; ++j) EXPECT_EQ(land_texture[at(j, 63)], cases[j].colour) << "row " << j;
    // Below a height of 31 every later 0 lies 31 under it: blue.
    EXPECT_EQ(land_texture[at(127, 63)], 0x11);
}

// Terrain whose texture names its own map cell, so a projected entry shows
// which cell it came from.
void fill_identifying_terrain() {
    for (int m = 0; m < 128; ++m)
        for (int u = 0; u < 64; ++u) {
            height_map[at(m, u)] = static_cast<std::uint8_t>(u % 32);
            land_texture[at(m, u)] = static_cast<std::uint8_t>(m * 2 + (u >= 32));
        }
}

TEST(LandscapeProject, RowsWrapAt128AndColumnsAt64) {
    struct Case {
        std::uint8_t pos;
        int r, x;  // depth row, screen column
        int m, u;  // map row, map column
    };
    const Case cases[] = {
        {255, 0, 0, 127, 63},   // s = 63
        {255, 1, 0, 0, 62},     // row 256 wraps to 0; column 0 - 1 + 63
        {255, 0, 1, 127, 0},    // column 64 wraps to 0
        {255, 15, 79, 14, 63},  // 79 - 15 + 63 = 127
        {0, 15, 0, 15, 49},     // 0 - 15 + 0 wraps to 49
        {0, 3, 79, 3, 12},      // 79 - 3 = 76 wraps to 12
        {4, 0, 0, 4, 1},        // every 4 positions one column sideways
    };
    fill_identifying_terrain();
    for (const Case& c : cases) {
        land_last_pos = static_cast<std::uint8_t>(c.pos + 1);
        ASSERT_EQ(landscape_project(c.pos), 1);
        EXPECT_EQ(land_colours[c.r * 80 + c.x], land_texture[at(c.m, c.u)])
            << "pos " << int(c.pos) << " r " << c.r << " x " << c.x;
        EXPECT_EQ(land_heights[c.r * 80 + c.x], c.u % 32 + c.r) << "pos " << int(c.pos) << " r " << c.r << " x " << c.x;
    }
}

TEST(LandscapeProject, HeightsAboveFortyNineAreCut) {
    std::fill(std::begin(height_map), std::end(height_map), 40);
    land_last_pos = 0;
    ASSERT_EQ(landscape_project(1), 1);
    EXPECT_EQ(land_heights[9 * 80], 49);   // 40 + 9
    EXPECT_EQ(land_heights[10 * 80], 49);  // 50 is cut
    EXPECT_EQ(land_heights[15 * 80 + 79], 49);
    EXPECT_EQ(land_heights[8 * 80 + 3], 48);
}

TEST(LandscapeDraw, FlatTerrainShowsOnePixelPerDepthRowUnderTheSky) {
    std::fill(std::begin(height_map), std::end(height_map), 0);
    // Colour of map row m: m + 1, so depth row r shows r + 1 (position 0).
    for (int m = 0; m < 128; ++m)
        for (int u = 0; u < 64; ++u) land_texture[at(m, u)] = static_cast<std::uint8_t>(m + 1);
    land_last_pos = 1;
    ASSERT_EQ(landscape_project(0), 1);
    std::fill(std::begin(canvas), std::end(canvas), 0xEE);
    landscape_draw();
    for (int x = 0; x < 80; ++x) {
        for (int r = 1; r <= 15; ++r) ASSERT_EQ(canvas[(51 - r) * 80 + x], r + 1) << "x " << x << " r " << r;
        for (int row = 0; row <= 35; ++row) ASSERT_EQ(canvas[row * 80 + x], 0x11) << "x " << x << " row " << row;
        ASSERT_EQ(canvas[51 * 80 + x], 0xEE);  // nothing below row 50
    }
}

TEST(LandscapeDraw, NearestRowIsBlackAndEqualHeightsHide) {
    std::fill(std::begin(land_colours), std::end(land_colours), 0x99);
    std::fill(std::begin(land_heights), std::end(land_heights), 0);
    land_heights[0 * 80 + 10] = 10;  // nearest: black, rows 50 .. 41
    land_heights[1 * 80 + 10] = 10;  // as high as the row in front: hidden
    land_heights[2 * 80 + 10] = 12;  // two more pixels: rows 40, 39
    land_colours[2 * 80 + 10] = 0xFF;
    std::fill(std::begin(canvas), std::end(canvas), 0xEE);
    landscape_draw();
    for (int row = 41; row <= 50; ++row) EXPECT_EQ(canvas[row * 80 + 10], 0x00) << "row " << row;
    EXPECT_EQ(canvas[40 * 80 + 10], 0xFF);
    EXPECT_EQ(canvas[39 * 80 + 10], 0xFF);
    for (int row = 0; row <= 38; ++row) EXPECT_EQ(canvas[row * 80 + 10], 0x11) << "row " << row;
    // A column with no terrain at all is sky from row 50 up.
    for (int row = 0; row <= 50; ++row) EXPECT_EQ(canvas[row * 80 + 11], 0x11) << "row " << row;
}

}  // namespace
}  // namespace intro
