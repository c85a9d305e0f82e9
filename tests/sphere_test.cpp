#include "effects/sphere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

#include "effects/tunnel.h"
#include "effects/tunnel_maps.h"
#include "platform/pc/machine.h"
#include "platform/video.h"
#include "screen/canvas.h"

namespace intro {
namespace {

// Odd columns of the numbered map show nibbles 0-3 only, so they never show this.
constexpr std::uint8_t untouched = 0x99;
constexpr int blank = 66;

void reset_screen() {
    std::fill(std::begin(row_flags), std::end(row_flags), 0);
    for (TextCell& cell : text_memory) cell = {half_block, untouched};
}

std::uint16_t entry(int row, int column) { return tunnel_map[row * 80 + column]; }

TEST(BuildSphereMap, BackgroundIsZeroAndTheGlobeFillsColumnsEightToSeventyOneAndRowsTwoToFortyEight) {
    std::fill(std::begin(tunnel_map), std::end(tunnel_map), 0x1234);
    build_sphere_map();
    int top = 50, bottom = -1, left = 80, right = -1;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            ASSERT_LE(entry(y, x) >> 6, 63) << y << "," << x;
            if (entry(y, x) == 0) continue;
            top = std::min(top, y), bottom = std::max(bottom, y);
            left = std::min(left, x), right = std::max(right, x);
        }
    }
    EXPECT_EQ(top, 2);
    EXPECT_EQ(bottom, 48);
    EXPECT_EQ(left, 8);
    EXPECT_EQ(right, 71);
    for (int y = 0; y < 50; ++y) EXPECT_EQ(entry(y, 0), 0) << "row " << y;
    for (int x = 0; x < 80; ++x) EXPECT_EQ(entry(0, x), 0) << "column " << x;
}

TEST(BuildSphereMap, PolesAndEquatorCarryTheirBandsAndLongitudes) {
    build_sphere_map();
    // The north cap is latitude 1 (band 0), drawn last: longitudes 64-65 on
    // its far side top it, 32-34 lie one row lower.
    EXPECT_EQ(entry(2, 40), 0 * 64 + 17);
    EXPECT_EQ(entry(3, 40), 0 * 64 + 9);
    // Right end of the equator: latitude 63 (band 31), longitudes 252-255 (field 0).
    EXPECT_EQ(entry(25, 71), 31 * 64 + 0);
}

// Each map row m names texel m * 64 (holding m & 15) in even columns and
// m * 64 + 1 (holding m >> 4) in odd ones, so a text row tells which map rows
// its upper and lower pixels show.
void number_the_map_rows() {
    std::fill(std::begin(height_map), std::end(height_map), 0);
    for (int m = 0; m < 50; ++m) {
        height_map[m * 64] = static_cast<std::uint8_t>((m & 15) * 17);
        height_map[m * 64 + 1] = static_cast<std::uint8_t>((m >> 4) * 17);
        for (int c = 0; c < 80; ++c) tunnel_map[m * 80 + c] = static_cast<std::uint16_t>(m * 64 + (c & 1));
    }
}

struct Shown {
    int upper, lower;  // map rows, or blank for a row left untouched
    bool operator==(const Shown&) const = default;
};

std::array<Shown, 25> rows_shown() {
    std::array<Shown, 25> shown{};
    for (std::size_t t = 0; t < shown.size(); ++t) {
        const std::uint8_t low = text_memory[t * 80].attribute, high = text_memory[t * 80 + 1].attribute;
        if (high == untouched) shown[t] = {blank, blank};
        else shown[t] = {(low & 15) + 16 * (high & 15), (low >> 4) + 16 * (high >> 4)};
    }
    return shown;
}

// What the screen shows for a schedule of 50 map rows (blank = none).
std::array<Shown, 25> rows_for(const std::array<int, 50>& schedule) {
    std::array<Shown, 25> shown{};
    for (std::size_t t = 0; t < shown.size(); ++t) {
        const int u = schedule[2 * t], l = schedule[2 * t + 1];
        if (u == blank) shown[t] = {blank, blank};
        else shown[t] = {u, l == blank ? u : l};
    }
    return shown;
}

std::array<Shown, 25> render_numbered(std::uint8_t zoom) {
    number_the_map_rows();
    reset_screen();
    render_map_rows(0, zoom, 0);
    return rows_shown();
}

TEST(RenderMapRows, ZoomSixteenShowsRowsOneToFortyEightAtNaturalSize) {
    std::array<int, 50> schedule{};
    std::iota(schedule.begin(), schedule.end(), 0);
    schedule[0] = schedule[49] = blank;
    const auto shown = render_numbered(16);
    EXPECT_EQ(shown, rows_for(schedule));
    EXPECT_EQ(shown[0], (Shown{blank, blank}));
    EXPECT_EQ(shown[24], (Shown{48, 48}));
}

TEST(RenderMapRows, ZoomZeroShowsRowTwentyFiveAboveTheMiddleAndTwentyFourBelow) {
    std::array<int, 50> schedule{};
    for (std::size_t y = 0; y < schedule.size(); ++y) schedule[y] = y < 25 ? 25 : 24;
    EXPECT_EQ(render_numbered(0), rows_for(schedule));
}

TEST(RenderMapRows, ZoomEightDoublesTheHeight) {
    const auto shown = render_numbered(8);
    EXPECT_EQ(shown[11], (Shown{24, 24}));  // pixel rows 22, 23
    EXPECT_EQ(shown[12], (Shown{25, 24}));  // 24, 25
    EXPECT_EQ(shown[13], (Shown{25, 25}));  // 26, 27
    EXPECT_EQ(shown[0], (Shown{13, 13}));
    EXPECT_EQ(shown[24], (Shown{36, 36}));
    for (std::size_t t = 1; t < shown.size(); ++t)
        EXPECT_LE(shown[t].upper - shown[t - 1].upper, 1) << "text row " << t;
}

TEST(RenderMapRows, ZoomThirtyTwoHalvesTheHeightAndBlanksTopAndBottom) {
    std::array<int, 50> schedule{};
    schedule.fill(blank);
    // Every other map row: 1, 3, ... 23 above the middle, 26, 28, ... 48 below.
    for (std::size_t k = 0; k < 12; ++k) {
        schedule[13 + k] = 1 + 2 * static_cast<int>(k);
        schedule[25 + k] = 26 + 2 * static_cast<int>(k);
    }
    EXPECT_EQ(render_numbered(32), rows_for(schedule));
}

TEST(RenderMapRows, LowerPixelTakesTheHighNibbleOfItsTexelAndUpperTheLowNibble) {
    std::fill(std::begin(tunnel_map), std::end(tunnel_map), 0);
    std::fill(std::begin(height_map), std::end(height_map), 0);
    tunnel_map[10 * 80 + 7] = 100;  // upper pixel of text row 5, column 7
    tunnel_map[11 * 80 + 7] = 200;  // its lower pixel
    height_map[100 + 3] = 0x12;
    height_map[200 + 3] = 0x34;
    reset_screen();
    render_map_rows(64 + 3, 16, 0x100);  // offset counts modulo 64, mode by its low byte
    EXPECT_EQ(text_memory[5 * 80 + 7].attribute, 0x32);
    EXPECT_EQ(text_memory[5 * 80 + 8].attribute, 0x00);
    EXPECT_EQ(host::cursor_column(), 1);
    EXPECT_EQ(host::cursor_row(), 1);
}

TEST(RenderMapRows, BlankRowsAreClearedOnceAfterTheyWereDrawn) {
    number_the_map_rows();
    reset_screen();
    render_map_rows(0, 16, 0);
    EXPECT_EQ(row_flags[0], 0);
    for (int t = 1; t < 25; ++t) EXPECT_EQ(row_flags[2 * t], 1) << "text row " << t;

    // At zoom 32 text rows 0-6 and 19-24 are blank; row 0 was never drawn and stays.
    render_map_rows(0, 32, 0);
    const auto first = rows_shown();
    EXPECT_EQ(first[0], (Shown{blank, blank}));
    for (int t : {1, 6, 19, 24}) {
        EXPECT_EQ(text_memory[t * 80 + 41].attribute, 0x00) << "text row " << t;
        EXPECT_EQ(row_flags[2 * t], 0) << "text row " << t;
    }
    EXPECT_EQ(row_flags[2 * 7], 1);

    for (TextCell& cell : text_memory) cell.attribute = untouched;
    render_map_rows(0, 32, 0);
    for (int t : {1, 6, 19, 24}) EXPECT_EQ(text_memory[t * 80 + 41].attribute, untouched) << "text row " << t;
    EXPECT_NE(text_memory[7 * 80 + 1].attribute, untouched);
}

TEST(RenderMapRows, FireModeConfinesColoursAndShowsBackgroundAndClearedRowsAsRed) {
    std::fill(std::begin(tunnel_map), std::end(tunnel_map), 0);
    // Text row 10: columns 0-79 read texels 1..80 of the fire (+ offset 5).
    for (int c = 0; c < 80; ++c) tunnel_map[20 * 80 + c] = tunnel_map[21 * 80 + c] = static_cast<std::uint16_t>(c + 1);
    for (int i = 0; i < 1024; ++i) fire_buffer[i] = static_cast<std::uint8_t>(i * 37);
    fire_buffer[20] = 0xFF;
    std::vector<std::uint8_t> fire(std::begin(fire_buffer), std::end(fire_buffer));
    reset_screen();
    render_map_rows(5, 16, 1);
    EXPECT_EQ(fire_buffer[5], 0) << "the texel at the offset is cleared";
    fire[5] = 0;
    EXPECT_TRUE(std::equal(fire.begin(), fire.end(), std::begin(fire_buffer)));

    for (int t = 1; t < 25; ++t) {
        for (int c = 0; c < 80; ++c) {
            const std::uint8_t a = text_memory[t * 80 + c].attribute;
            for (const int nibble : {a & 15, a >> 4})
                ASSERT_TRUE(nibble == 4 || nibble == 6 || nibble == 12 || nibble == 14)
                    << t << "," << c << ": " << int(a);
        }
    }
    EXPECT_EQ(text_memory[3 * 80 + 3].attribute, 0x44);    // background entry 0 reads the cleared texel
    EXPECT_EQ(text_memory[10 * 80 + 14].attribute, 0xEE);  // texel 20 = 0xFF
    EXPECT_EQ(text_memory[10 * 80 + 0].attribute, static_cast<std::uint8_t>(((6 * 37) | 0x44) & 0xEE));

    // Zoom 32 blanks text row 1: cleared in the blank colour of the fire.
    render_map_rows(5, 32, 1);
    EXPECT_EQ(text_memory[1 * 80 + 40].attribute, 0x44);
}

TEST(RenderMapRows, FireTexelsPastTheBufferEndWrapToItsStart) {
    std::fill(std::begin(tunnel_map), std::end(tunnel_map), 0);
    std::fill(std::begin(fire_buffer), std::end(fire_buffer), 0);
    // Offset 63 + entry 1023 (band 63, column 15) = 1086, which wraps to 62.
    tunnel_map[30 * 80 + 9] = tunnel_map[31 * 80 + 9] = 1023;
    fire_buffer[62] = 0x88;
    reset_screen();
    render_map_rows(63, 16, 1);
    EXPECT_EQ(text_memory[15 * 80 + 9].attribute, 0xCC);
    EXPECT_EQ(text_memory[15 * 80 + 10].attribute, 0x44);
}

}  // namespace
}  // namespace intro
