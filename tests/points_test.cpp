#include "effects/points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "data/art.h"
#include "screen/canvas.h"

namespace intro {
namespace {

TEST(SetPointScale, EntryKIsKStepsOverTwoHundredFiftySix) {
    set_point_scale(0x200);
    for (int k = 0; k < 32; ++k) EXPECT_EQ(point_scale[k], 2 * k) << "entry " << k;
    set_point_scale(888);
    EXPECT_EQ(point_scale[0], 0);
    EXPECT_EQ(point_scale[1], 3);     // 888 / 256
    EXPECT_EQ(point_scale[31], 107);  // 27528 / 256
}

TEST(SetPointScale, SumWrapsAtSixteenBits) {
    set_point_scale(0x0900);
    EXPECT_EQ(point_scale[28], 252);  // 28 * 9
    EXPECT_EQ(point_scale[29], 5);    // (29 * 0x0900 - 65536) / 256
    EXPECT_EQ(point_scale[31], 23);
}

TEST(SetPointScale, OnlyTheStepsLowSixteenBitsCount) {
    // A ramp that runs below zero or past 65535 scales as its 16-bit value.
    set_point_scale(-8);  // 65528
    EXPECT_EQ(point_scale[1], 255);
    EXPECT_EQ(point_scale[2], 255);  // 131056 - 65536 = 65520
    set_point_scale(0x10000 + 0x200);
    EXPECT_EQ(point_scale[1], 2);
    EXPECT_EQ(point_scale[31], 62);
}

void clear_all() { std::fill(std::begin(canvas), std::end(canvas), 0); }

int count_set() {
    return static_cast<int>(std::count_if(std::begin(canvas), std::end(canvas), [](std::uint8_t b) { return b != 0; }));
}

TEST(DrawPointObject, ScaleZeroPutsEveryPointOnTheCentreAndTheLastWins) {
    const std::uint8_t points[] = {5, 10, 0x44, 31, 200, 0xFF, 12, 64, 0x66};
    set_point_scale(0);
    clear_all();
    draw_point_object(17, 3, 30, 20, 0, points);
    EXPECT_EQ(canvas[80 * 20 + 30], 0x66);
    EXPECT_EQ(count_set(), 1);
    // Black is drawn too.
    const std::uint8_t black[] = {0, 0, 0x00};
    draw_point_object(0, 1, 30, 20, 0, black);
    EXPECT_EQ(count_set(), 0);
}

TEST(DrawPointObject, PointsOutsideTheScreenAreSkipped) {
    struct Case {
        std::int8_t x, y;
        bool drawn;
    };
    const Case cases[] = {{0, 0, true},    {79, 49, true},  {80, 10, false}, {10, 50, false},
                          {-1, 10, false}, {10, -1, false}, {127, 0, false}, {-128, -128, false}};
    const std::uint8_t point[] = {0, 0, 0xFF};
    set_point_scale(0);
    for (const Case& c : cases) {
        clear_all();
        draw_point_object(0, 1, c.x, c.y, 0, point);
        EXPECT_EQ(count_set(), c.drawn ? 1 : 0) << int(c.x) << ", " << int(c.y);
        if (c.drawn) {
            EXPECT_EQ(canvas[80 * c.y + c.x], 0xFF);
        }
    }
}

// Angle 0 lies below the centre, 64 to the right, 128 above, 192 to the left.
TEST(DrawPointObject, DirectionsAndArithmeticShifts) {
    const std::uint8_t point[] = {1, 0, 0xFF};
    struct Expect {
        std::uint8_t angle;
        std::uint16_t step;
        int col, row;
    };
    // sine 0 is 0, sine 64 is 126, sine 192 is -127; scale s = step / 256.
    const Expect expects[] = {
        {0, 20 * 256, 40, 34},    // below: 2520 >> 8 = 9
        {64, 20 * 256, 49, 25},   // right; the cosine, sine 128 = 3, gives 60 >> 8 = 0
        {192, 20 * 256, 30, 25},  // left: -2540 >> 8 = -10
        {192, 1 * 256, 39, 25},   // -127 >> 8 rounds down to -1
        {128, 1 * 256, 40, 24},   // above: the cosine is sine 192
    };
    for (const Expect& e : expects) {
        set_point_scale(e.step);
        clear_all();
        draw_point_object(e.angle, 1, 40, 25, 0, point);
        EXPECT_EQ(canvas[80 * e.row + e.col], 0xFF) << "angle " << int(e.angle) << " step " << e.step;
        EXPECT_EQ(count_set(), 1);
    }
}

TEST(DrawPointObject, TheCentreAndOffsetAddAsSignedBytes) {
    // Scale 255 at angle 192: dx = -32385 >> 8 = -127; -128 - 127 wraps to 1.
    const std::uint8_t point[] = {1, 192, 0xEE};
    set_point_scale(255 * 256);
    ASSERT_EQ(point_scale[1], 255);
    clear_all();
    draw_point_object(0, 1, -128, 10, 0, point);
    EXPECT_EQ(canvas[80 * 10 + 1], 0xEE);
    EXPECT_EQ(count_set(), 1);
}

TEST(DrawPointObject, CellLayoutOrsOneNibbleIntoTheTextRow) {
    const std::uint8_t lower[] = {0, 0, 0xAB};
    const std::uint8_t upper[] = {0, 0, 0xCD};
    set_point_scale(0);
    clear_all();
    canvas[80 * 3 + 10] = 0x01;
    draw_point_object(0, 1, 10, 7, 1, lower);
    EXPECT_EQ(canvas[80 * 3 + 10], 0xA1);
    draw_point_object(0, 1, 10, 6, 1, upper);
    EXPECT_EQ(canvas[80 * 3 + 10], 0xAD);
    // Nothing is cleared: black ORs nothing.
    const std::uint8_t black[] = {0, 0, 0x00};
    draw_point_object(0, 1, 10, 6, 1, black);
    EXPECT_EQ(canvas[80 * 3 + 10], 0xAD);
    EXPECT_EQ(count_set(), 1);
    // Row 49 is the lower pixel of text row 24.
    draw_point_object(0, 1, 79, 49, 1, lower);
    EXPECT_EQ(canvas[80 * 24 + 79], 0xA0);
}

TEST(DrawPointObject, NoRecordIsReadForCountZeroOrBelowOrAnUnknownMode) {
    const std::uint8_t point[] = {0, 0, 0xFF};
    set_point_scale(0);
    clear_all();
    draw_point_object(0, 0, 10, 10, 0, nullptr);
    draw_point_object(0, -5, 10, 10, 0, nullptr);
    draw_point_object(0, 1, 10, 10, 2, point);
    EXPECT_EQ(count_set(), 0);
}

// The stored figure in both layouts, every point made white: the pixels set
// as bytes are exactly the nibbles lit in the text cells.
TEST(DrawPointObject, TheStoredFigureLandsOnTheSamePixelsInBothLayouts) {
    std::uint8_t white[267 * 3];
    std::copy(points_a, points_a + 267 * 3, white);
    for (int i = 0; i < 267; ++i) white[3 * i + 2] = 0xFF;
    set_point_scale(512);
    clear_all();
    draw_point_object(37, 267, 40, 25, 0, white);
    std::uint8_t pixels[80 * 50];
    std::copy(canvas, canvas + 4000, pixels);
    EXPECT_GT(count_set(), 50);

    clear_all();
    draw_point_object(37, 267, 40, 25, 1, white);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x) {
            const std::uint8_t cell = canvas[80 * (y / 2) + x];
            const int nibble = (y & 1) ? cell >> 4 : cell & 0x0F;
            ASSERT_EQ(nibble, pixels[80 * y + x] & 0x0F) << x << ", " << y;
        }
    for (int i = 2000; i < 4800; ++i) ASSERT_EQ(canvas[i], 0) << "byte " << i;
}

}  // namespace
}  // namespace intro
