#include "effects/cell_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/random.h"
#include "platform/video.h"

namespace intro {
namespace {

TextCell& cell(int row, int col) { return text_memory[row * 80 + col]; }

// Every cell different: character = column, attribute = row.
void fill_distinct() {
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) cell(r, c) = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(r)};
}

bool same(const TextCell& a, const TextCell& b) { return a.character == b.character && a.attribute == b.attribute; }

// A generator state whose first two draws choose cell (row, col), found by
// walking the generator's own sequence.
std::uint32_t state_choosing(int row, int col) {
    set_random_state(1);
    for (;;) {
        const std::uint32_t s = random_state();
        const int c = random15() % 80;
        const int r = random15() % 25;
        if (c == col && r == row) return s;
        set_random_state(s);
        random15();
    }
}

TEST(ShatterScreen, DrawsFiveHundredFifteenValues) {
    fill_distinct();
    set_random_state(4242);
    shatter_screen();
    const std::uint32_t after = random_state();
    set_random_state(4242);
    for (int i = 0; i < 515; ++i) random15();
    EXPECT_EQ(after, random_state());
}

TEST(ShatterScreen, CentreBoxKeepsEverythingButTheFiveWarmAttributes) {
    for (std::uint32_t seed : {1u, 2u, 99u, 123456789u}) {
        fill_distinct();
        set_random_state(seed);
        for (int n = 0; n < 20; ++n) shatter_screen();
        for (int r = 5; r <= 20; ++r)
            for (int c = 36; c <= 49; ++c) {
                ASSERT_EQ(cell(r, c).character, c) << r << ", " << c;
                if (r == 19 && c >= 38 && c <= 42) continue;
                ASSERT_EQ(cell(r, c).attribute, r) << r << ", " << c;
            }
    }
}

TEST(ShatterScreen, WarmCellsTakeTheLastFiveDrawsInColumnOrder) {
    fill_distinct();
    set_random_state(777);
    shatter_screen();
    set_random_state(777);
    for (int i = 0; i < 510; ++i) random15();
    for (int c = 38; c <= 42; ++c) {
        const auto expected = static_cast<std::uint8_t>((random15() & 0xEE) | 0x44);
        EXPECT_EQ(cell(19, c).attribute, expected) << "column " << c;
        for (int nibble : {expected & 0x0F, expected >> 4})
            EXPECT_TRUE(nibble == 4 || nibble == 6 || nibble == 12 || nibble == 14);
    }
}

// A marked source cell on an otherwise uniform screen: only the chosen cell
// copies it directly, so the chosen cell shows whether it took the right source.
TEST(ShatterScreen, ChosenCellsCopyTheirNeighbourTowardsTheCentre) {
    struct Case {
        int row, col;  // chosen
        int sr, sc;    // source
    };
    const Case cases[] = {
        {0, 0, 1, 1},     {24, 79, 23, 78}, {12, 30, 11, 31}, {4, 36, 5, 36},   {6, 20, 7, 21},
        {18, 60, 17, 59}, {5, 19, 6, 20},   {19, 61, 18, 60}, {20, 30, 19, 30}, {12, 61, 12, 60},
        {11, 30, 12, 31}, {12, 50, 11, 49}, {3, 50, 4, 50},
    };
    for (const Case& c : cases) {
        const std::uint32_t state = state_choosing(c.row, c.col);
        for (TextCell& t : text_memory) t = {'.', 0x07};
        cell(c.sr, c.sc) = {'X', 0x1E};
        set_random_state(state);
        shatter_screen();
        EXPECT_TRUE(same(cell(c.row, c.col), TextCell{'X', 0x1E})) << c.row << ", " << c.col;
    }
}

TEST(ShatterScreen, ChosenCellsInsideTheBoxStayAlone) {
    for (auto [row, col] : {std::pair{12, 40}, std::pair{5, 36}, std::pair{20, 49}}) {
        const std::uint32_t state = state_choosing(row, col);
        for (TextCell& t : text_memory) t = {'X', 0x1E};
        cell(row, col) = {'.', 0x07};
        set_random_state(state);
        shatter_screen();
        EXPECT_TRUE(same(cell(row, col), TextCell{'.', 0x07})) << row << ", " << col;
    }
}

std::string row_24_characters(int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(cell(24, c).character);
    return s;
}

TEST(StatusLine, TextFillsColumnsOneToSeventyEight) {
    fill_distinct();
    status_line(0);
    EXPECT_TRUE(same(cell(24, 0), TextCell{0, 24}));
    EXPECT_TRUE(same(cell(24, 79), TextCell{79, 24}));
    EXPECT_EQ(row_24_characters(1, 23), std::string(23, ' '));
    EXPECT_EQ(row_24_characters(24, 58), "- = - precalculated animation - = -");
    EXPECT_EQ(row_24_characters(59, 78), std::string(20, ' '));
    for (int c = 1; c <= 78; ++c) EXPECT_EQ(cell(24, c).attribute, 0x4F) << c;
    EXPECT_TRUE(same(cell(23, 40), TextCell{40, 23}));
}

TEST(StatusLine, RandomCharactersTakeSeventyEightLowBytes) {
    fill_distinct();
    set_random_state(31337);
    status_line(1);
    const std::uint32_t after = random_state();
    set_random_state(31337);
    for (int c = 1; c <= 78; ++c) {
        const TextCell expected{static_cast<std::uint8_t>(random15() & 0xFF), 0x4F};
        EXPECT_TRUE(same(cell(24, c), expected)) << c;
    }
    EXPECT_EQ(after, random_state());
    EXPECT_TRUE(same(cell(24, 0), TextCell{0, 24}));
    EXPECT_TRUE(same(cell(24, 79), TextCell{79, 24}));
}

TEST(StatusLine, ClearAndUnknownModes) {
    fill_distinct();
    set_random_state(5);
    status_line(3);
    status_line(255);
    EXPECT_EQ(random_state(), 5u);
    for (int c = 0; c < 80; ++c) ASSERT_TRUE(same(cell(24, c), TextCell{static_cast<std::uint8_t>(c), 24}));
    status_line(2);
    for (int c = 1; c <= 78; ++c) EXPECT_TRUE(same(cell(24, c), TextCell{0, 0})) << c;
    EXPECT_TRUE(same(cell(24, 0), TextCell{0, 24}));
    EXPECT_TRUE(same(cell(24, 79), TextCell{79, 24}));
}

// The block's cell at (row, column) holds, after fill_distinct, the marker of
// its original row.
bool holds_row(int row, int col, int original_row) {
    return same(cell(row, col), TextCell{static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(original_row)});
}
bool blank(int row, int col) { return same(cell(row, col), TextCell{0, 0}); }

TEST(ScrollRegion, UpMovesRowsFiveToNineteenUpAndBlanksNineteen) {
    fill_distinct();
    scroll_region(0);
    for (int c = 7; c <= 21; ++c) {
        for (int r = 4; r <= 18; ++r) ASSERT_TRUE(holds_row(r, c, r + 1)) << r << ", " << c;
        ASSERT_TRUE(blank(19, c)) << c;
        ASSERT_TRUE(holds_row(3, c, 3));
        ASSERT_TRUE(holds_row(20, c, 20));
    }
    for (int r = 0; r < 25; ++r) {
        ASSERT_TRUE(holds_row(r, 6, r));
        ASSERT_TRUE(holds_row(r, 22, r));
    }
    scroll_region(0);
    for (int c = 7; c <= 21; ++c) {
        EXPECT_TRUE(holds_row(17, c, 19)) << c;
        EXPECT_TRUE(blank(18, c));
        EXPECT_TRUE(blank(19, c));
        EXPECT_TRUE(holds_row(4, c, 6));
    }
}

TEST(ScrollRegion, DownRepeatsRowSixAndBlanksTwentyTwo) {
    for (int k = 1; k <= 16; ++k) {
        fill_distinct();
        for (int n = 0; n < k; ++n) scroll_region(1);
        for (int c = 7; c <= 21; ++c) {
            for (int r = 6; r <= std::min(6 + k, 21); ++r) ASSERT_TRUE(holds_row(r, c, 6)) << "k " << k << " row " << r;
            for (int r = 7 + k; r <= 21; ++r) ASSERT_TRUE(holds_row(r, c, r - k)) << "k " << k << " row " << r;
            ASSERT_TRUE(blank(22, c));
            ASSERT_TRUE(holds_row(5, c, 5));
            ASSERT_TRUE(holds_row(23, c, 23));
        }
        for (int r = 0; r < 25; ++r) {
            ASSERT_TRUE(holds_row(r, 6, r));
            ASSERT_TRUE(holds_row(r, 22, r));
        }
    }
}

}  // namespace
}  // namespace intro
