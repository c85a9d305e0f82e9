#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/video.h"
#include "screen/canvas.h"

namespace intro {
namespace {

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(canvas, 0, sizeof canvas);
        std::memset(picture, 0, sizeof picture);
        fill_half_blocks();
    }
};

TEST_F(CanvasTest, FillHalfBlocksGivesEveryCellABlackHalfBlock) {
    for (TextCell& cell : text_memory) cell = {0x41, 0x1E};
    fill_half_blocks();
    for (const TextCell& cell : text_memory) {
        EXPECT_EQ(cell.character, 0xDF);
        EXPECT_EQ(cell.attribute, 0x00);
    }
}

struct PixelCase {
    std::uint8_t upper_byte, lower_byte, attribute;
};

class PresentCanvasTest : public CanvasTest, public ::testing::WithParamInterface<PixelCase> {};

// The upper pixel gives the low nibble, the lower pixel the high nibble.
TEST_P(PresentCanvasTest, TakesLowNibbleAboveAndHighNibbleBelow) {
    const PixelCase c = GetParam();
    canvas[80 * 10 + 33] = c.upper_byte;
    canvas[80 * 11 + 33] = c.lower_byte;
    present_canvas();
    EXPECT_EQ(text_memory[80 * 5 + 33].attribute, c.attribute);
    EXPECT_EQ(text_memory[80 * 5 + 33].character, 0xDF);
}

INSTANTIATE_TEST_SUITE_P(Nibbles, PresentCanvasTest,
                         ::testing::Values(PixelCase{0x0F, 0x00, 0x0F},  // white above, black below
                                           PixelCase{0x00, 0x0F, 0x00},  // low nibble of a lower pixel is not shown
                                           PixelCase{0xF0, 0x00, 0x00},  // high nibble of an upper pixel is not shown
                                           PixelCase{0x11, 0xEE, 0xE1}, PixelCase{0x4E, 0x4E, 0x4E}));

TEST_F(CanvasTest, PresentNeverReadsBelowPixelRow49) {
    std::fill(canvas + 80 * 50, canvas + sizeof canvas, 0xFF);
    present_canvas();
    for (const TextCell& cell : text_memory) EXPECT_EQ(cell.attribute, 0x00);
}

TEST_F(CanvasTest, PresentWritesAttributesOnly) {
    text_memory[7] = {0x41, 0x00};
    canvas[7] = 0x22;
    present_canvas();
    EXPECT_EQ(text_memory[7].character, 0x41);
    EXPECT_EQ(text_memory[7].attribute, 0x02);
}

TEST_F(CanvasTest, ClearCanvasClearsExactlyCountBytes) {
    const std::uint16_t counts[] = {0, 2000, 4000};
    for (const std::uint16_t count : counts) {
        std::fill(std::begin(canvas), std::end(canvas), 0x5A);
        clear_canvas(count);
        for (int i = 0; i < 4800; ++i) ASSERT_EQ(canvas[i], i < count ? 0 : 0x5A) << "count " << count << " byte " << i;
    }
}

TEST_F(CanvasTest, ExpandPackedCanvasSplitsCellsIntoPixelRows) {
    canvas[80 * 3 + 9] = 0x4E;
    expand_packed_canvas();
    EXPECT_EQ(picture[80 * 6 + 9], 0xEE);  // upper pixel: yellow
    EXPECT_EQ(picture[80 * 7 + 9], 0x44);  // lower pixel: red
}

TEST_F(CanvasTest, ExpandPackedCanvasWritesEveryPictureByte) {
    std::fill(std::begin(picture), std::end(picture), 0x5A);
    expand_packed_canvas();
    for (std::uint8_t byte : picture) EXPECT_EQ(byte, 0);
}

TEST_F(CanvasTest, PictureToCanvasCopiesTheFiftyPixelRows) {
    for (int i = 0; i < 4000; ++i) picture[i] = static_cast<std::uint8_t>(i * 7);
    std::fill(std::begin(canvas), std::end(canvas), 0x5A);
    picture_to_canvas();
    for (int i = 0; i < 4000; ++i) ASSERT_EQ(canvas[i], static_cast<std::uint8_t>(i * 7));
    for (int i = 4000; i < 4800; ++i) ASSERT_EQ(canvas[i], 0x5A);
}

}  // namespace
}  // namespace intro
