/*
 * Checks two decoders by what they leave in memory: draw_crunched, which turns colour codes, runs
 * and characters into text-screen cells, and unpack_runs, which expands pairs of a value and a
 * count into a plain buffer. The screen tests share text_memory, so the fixture refills it with a
 * marker cell before each test; a test then draws at a byte offset, reads cells back by row and
 * column, and looks for markers beside the output. The unpacking tests use a local array with
 * guard bytes around the expected output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/video.h"
#include "screen/pictures.h"

namespace intro {
namespace {

// A byte offset, with two bytes to a cell and 160 to a row: row 3, column 10 is 480 + 20 = 500.
constexpr std::uint16_t offset(int row, int column) { return static_cast<std::uint16_t>(160 * row + 2 * column); }

class CrunchedTest : public ::testing::Test {
protected:
    // No case here draws 0xDF, so a cell that still holds it was not written. Without the refill,
    // cells from an earlier test could pass for output.
    void SetUp() override { std::fill(std::begin(text_memory), std::end(text_memory), TextCell{0xDF, 0x00}); }

    static void draw(const std::vector<std::uint8_t>& data, std::uint16_t start) {
        draw_crunched(data.data(), start, static_cast<std::uint16_t>(data.size()));
    }
    static const TextCell& cell(int row, int column) { return text_memory[80 * row + column]; }
};

struct AttributeCase {
    const char* name;
    std::vector<std::uint8_t> codes;  // colour codes before one cell 'A'
    // Foreground in bits 0 to 3, background in bits 4 to 6, and bit 7, which code 27 flips.
    std::uint8_t attribute;
};

class CrunchedAttributeTest : public CrunchedTest, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(CrunchedAttributeTest, ColourCodesBuildTheAttribute) {
    std::vector<std::uint8_t> data = GetParam().codes;
    data.push_back('A');
    draw(data, 0);
    EXPECT_EQ(cell(0, 0).character, 'A');
    EXPECT_EQ(cell(0, 0).attribute, GetParam().attribute);
    EXPECT_EQ(cell(0, 1).attribute, 0x00);
}

// A code of 16 + n sets background n and keeps the other bits; a foreground code also clears bit
// 7. So {18, 27, 5} goes 0x20, 0xA0, 0x25, and {4, 27, 19} goes 0x04, 0x84, 0xB4. In {27, 19, 6}
// bit 7 outlives the background code, giving 0xB0, until the 6 clears it.
INSTANTIATE_TEST_SUITE_P(Codes, CrunchedAttributeTest,
                         ::testing::Values(AttributeCase{"StartsBlack", {}, 0x00},
                                           AttributeCase{"Foreground", {14}, 0x0E},
                                           AttributeCase{"Background", {20}, 0x40},
                                           AttributeCase{"BackgroundKeepsForeground", {9, 23}, 0x79},
                                           AttributeCase{"ForegroundKeepsBackground", {17, 12}, 0x1C},
                                           AttributeCase{"LaterForegroundReplaces", {15, 3}, 0x03},
                                           AttributeCase{"BrightToggle", {18, 27}, 0xA0},
                                           AttributeCase{"BrightToggleTwice", {18, 27, 27}, 0x20},
                                           AttributeCase{"ForegroundAfterBrightClearsBit7", {18, 27, 5}, 0x25},
                                           AttributeCase{"BackgroundAfterBrightKeepsBit7", {27, 19, 6}, 0x36},
                                           AttributeCase{"BackgroundKeepsBit7", {4, 27, 19}, 0xB4}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(CrunchedTest, CellCodesAreTheirOwnCharacters) {
    draw({32, 0xB0, 0xDB, 0xFF}, offset(3, 10));
    EXPECT_EQ(cell(3, 10).character, 0x20);
    EXPECT_EQ(cell(3, 11).character, 0xB0);
    EXPECT_EQ(cell(3, 12).character, 0xDB);
    EXPECT_EQ(cell(3, 13).character, 0xFF);
    EXPECT_EQ(cell(3, 14).character, 0xDF);
    EXPECT_EQ(cell(3, 9).character, 0xDF);
}

struct RunCase {
    std::vector<std::uint8_t> data;
    int cells;
    std::uint8_t character;
};

class CrunchedRunTest : public CrunchedTest, public ::testing::WithParamInterface<RunCase> {};

// Runs fill exactly n + 1 cells, continuing into the next rows.
TEST_P(CrunchedRunTest, RunWritesCountPlusOneCells) {
    const RunCase& c = GetParam();
    std::vector<std::uint8_t> data = {17, 3};  // cyan on blue
    data.insert(data.end(), c.data.begin(), c.data.end());
    draw(data, offset(2, 0));
    for (int i = 0; i < c.cells; ++i) {
        // Byte offset 320 is cell 160, the start of row 2. A run of 256 fills rows 2 to 4 and 16
        // cells of row 5.
        const TextCell& written = text_memory[160 + i];
        ASSERT_EQ(written.character, c.character) << "cell " << i;
        ASSERT_EQ(written.attribute, 0x13) << "cell " << i;
    }
    EXPECT_EQ(text_memory[160 + c.cells].character, 0xDF);
    EXPECT_EQ(text_memory[159].character, 0xDF);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Runs, CrunchedRunTest,
                         ::testing::Values(RunCase{{25, 0}, 1, 0x20},          // one space
                                           RunCase{{25, 4}, 5, 0x20},
                                           RunCase{{25, 255}, 256, 0x20},      // crosses three rows
                                           RunCase{{26, 0, 0xB1}, 1, 0xB1},
                                           RunCase{{26, 255, 0xDB}, 256, 0xDB},
                                           RunCase{{26, 2, 24}, 3, 24}));      // a repeated code byte is a plain character
// clang-format on

TEST_F(CrunchedTest, NewLineReturnsToTheStartColumn) {
    draw({'a', 'b', 'c', 24, 'd', 24, 24, 'e'}, offset(5, 53));
    EXPECT_EQ(cell(5, 53).character, 'a');
    EXPECT_EQ(cell(5, 55).character, 'c');
    EXPECT_EQ(cell(6, 53).character, 'd');
    EXPECT_EQ(cell(8, 53).character, 'e');
    EXPECT_EQ(cell(6, 0).character, 0xDF);
    EXPECT_EQ(cell(7, 53).character, 0xDF);
}

TEST_F(CrunchedTest, NewLineKeepsTheAttribute) {
    draw({4, 16 + 6, 24, 'x'}, offset(1, 1));
    EXPECT_EQ(cell(2, 1).attribute, 0x64);
}

TEST_F(CrunchedTest, RunPastColumn79ContinuesOnTheNextRowThenNewLineUsesTheLineStart) {
    // Six cells from column 76: four fit on row 0 and two run on to row 1. Code 24 counts from
    // where the line began, (0, 76), not from the end of the run, so the next character lands at
    // (1, 76).
    draw({26, 5, '#', 24, '!'}, offset(0, 76));
    for (int x = 76; x < 80; ++x) EXPECT_EQ(cell(0, x).character, '#');
    EXPECT_EQ(cell(1, 0).character, '#');
    EXPECT_EQ(cell(1, 1).character, '#');
    EXPECT_EQ(cell(1, 2).character, 0xDF);
    EXPECT_EQ(cell(1, 76).character, '!');
}

// Decoding stops after the token that uses the last counted byte, even when
// that token's operand lies past what a shorter length would allow.
TEST_F(CrunchedTest, StopsExactlyAtLength) {
    const std::uint8_t data[] = {'a', 'b', 26, 2, 'c', 'd', 'e'};
    draw_crunched(data, 0, 5);
    EXPECT_EQ(cell(0, 0).character, 'a');
    EXPECT_EQ(cell(0, 4).character, 'c');
    EXPECT_EQ(cell(0, 5).character, 0xDF);
}

TEST_F(CrunchedTest, ALengthEndingInsideATokenStillDecodesTheWholeToken) {
    // The length of 2 covers 'a' and the run code but not its count and value, which are read all
    // the same. The end check must also stop once the length has been passed, not just met, or 'q'
    // would be drawn.
    const std::uint8_t data[] = {'a', 26, 1, 'z', 'q'};
    draw_crunched(data, 0, 2);
    EXPECT_EQ(cell(0, 1).character, 'z');
    EXPECT_EQ(cell(0, 2).character, 'z');
    EXPECT_EQ(cell(0, 3).character, 0xDF);
}

// A caller must have one whole token readable even when the length is 0.
TEST_F(CrunchedTest, ZeroLengthReadsOneToken) {
    // remaining starts at 0, and the check comes after the first token.
    const std::uint8_t data[] = {'a', 'b'};
    draw_crunched(data, 0, 0);
    EXPECT_EQ(cell(0, 0).character, 'a');
    EXPECT_EQ(cell(0, 1).character, 0xDF);
}

TEST_F(CrunchedTest, StateDoesNotCarryOverBetweenCalls) {
    // The first call ends with attribute 0x4E and on a new line; the second must begin at its own
    // offset with attribute 0x00.
    draw({20, 27, 14, 'a', 24}, offset(10, 10));
    draw({'b'}, offset(10, 11));
    EXPECT_EQ(cell(10, 11).character, 'b');
    EXPECT_EQ(cell(10, 11).attribute, 0x00);
}

struct UnpackCase {
    const char* name;
    // Each count applies to the value of the pair before it, with 0 as the value before the first
    // pair. A value of 0xFD ends the image once its count is used.
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> expected;
};

class UnpackRunsTest : public ::testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackRunsTest, WritesEachCountOfThePreviousValue) {
    const UnpackCase& c = GetParam();
    std::array<std::uint8_t, 600> destination{};
    destination.fill(0xAA);
    // Output starts at index 1, so the 0xAA bytes at index 0 and just after the expected bytes
    // catch a write on either side.
    unpack_runs(c.image.data(), destination.data() + 1);
    EXPECT_EQ(destination[0], 0xAA);
    for (std::size_t i = 0; i < c.expected.size(); ++i) ASSERT_EQ(destination[1 + i], c.expected[i]) << "byte " << i;
    EXPECT_EQ(destination[1 + c.expected.size()], 0xAA);
}

std::vector<std::uint8_t> repeated(std::uint8_t value, std::size_t count) {
    // Parentheses pick the constructor that takes a count and a value; braces would ask for a list
    // of two bytes.
    return std::vector<std::uint8_t>(count, value);
}

std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// ZeroCountSkipsAValue, pair by pair: (0x11, 1) writes one 0x00, (0x22, 2) writes two 0x11, (0x33,
// 0) writes no 0x22, and (0xFD, 1) writes one 0x33 and stops.
INSTANTIATE_TEST_SUITE_P(
    Images, UnpackRunsTest,
    ::testing::Values(
        UnpackCase{"EndPairOnlyWritesZeros", {0xFD, 3}, {0, 0, 0}},
        UnpackCase{"EndPairWithZeroCountWritesNothing", {0xFD, 0}, {}},
        UnpackCase{"FirstPairWithZeroCountStartsWithItsValue", {0x42, 0, 0xFD, 2}, {0x42, 0x42}},
        UnpackCase{"SceneZeroTopOpening",
                   {0xF0, 1, 0x00, 24, 0xF0, 28, 0xFD, 1},
                   joined({{0x00}, repeated(0xF0, 24), repeated(0x00, 28), {0xF0}})},
        UnpackCase{"ZeroCountSkipsAValue", {0x11, 1, 0x22, 2, 0x33, 0, 0xFD, 1}, {0x00, 0x11, 0x11, 0x33}},
        UnpackCase{"CountOf255", {0x7E, 0, 0xFD, 255}, repeated(0x7E, 255)},
        UnpackCase{"ValueFDIsNeverWrittenButFEAndFFAre", {0xFE, 0, 0xFF, 1, 0xFD, 1}, {0xFE, 0xFF}}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace intro
