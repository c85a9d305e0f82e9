/*
 * Drives the letter-typing code one beat at a time and checks the canvas and the pen against
 * worked positions. A test sets scene_beat, calls a writer function, then looks for a glyph in a
 * box. Canvas, pen and beat are shared globals, so the tests that type or draw clear them in a
 * fixture first.
 */
#include "writer/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "canvas_glyphs.h"
#include "core/scene_clock.h"
#include "data/tables.h"
#include "screen/canvas.h"

namespace intro {
namespace {

// Takes the row first, while draw_glyph and box_holds_glyph take the column first.
std::uint8_t cell(int row, int column) { return canvas[row * 80 + column]; }

class Writer : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(canvas, 0, sizeof canvas);
        pen_x = 0;
        pen_y = 0;
        pen_blink = 0;
        scene_beat = 0;
    }
    // scene_beat outlives the test; tests outside this fixture would otherwise start from its last
    // beat.
    void TearDown() override { scene_beat = 0; }
};

// Each glyph is three rows of four cells, a cell holding two pixels with the upper one in the low
// nibble. The high nibbles of bytes 8 to 11 are therefore the sixth pixel row.
TEST(GlyphTable, GapColumnAndSixthPixelRowAreBlackExceptInThePen) {
    for (int g = 0; g < 32; ++g) {
        if (g == 27) continue;
        for (int r = 0; r < 3; ++r) EXPECT_EQ(glyph_table[12 * g + 4 * r + 3], 0) << "glyph " << g;
        for (int j = 0; j < 4; ++j) EXPECT_EQ(glyph_table[12 * g + 8 + j] & 0xF0, 0) << "glyph " << g;
    }
    for (int k = 0; k < 12; ++k) EXPECT_EQ(glyph_table[12 * 27 + k], 0xFF);
}

// The low five bits of a character pick its glyph: 'A' (0x41) is 1 and 'X' (0x58) is 24.
TEST(GlyphTable, SampleGlyphs) {
    const std::uint8_t a[12] = {0xFE, 0x0F, 0xFE, 0x00, 0xFF, 0x0F, 0xFF, 0x00, 0x0F, 0x00, 0x0F, 0x00};
    const std::uint8_t x[12] = {0xFF, 0x40, 0xFF, 0x00, 0xF4, 0x3D, 0xF3, 0x00, 0x0F, 0x00, 0x0F, 0x00};
    const std::uint8_t one[12] = {0xE0, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x0E, 0x0F, 0x0E, 0x00};
    EXPECT_TRUE(std::equal(a, a + 12, glyph_table + 12 * 1));
    EXPECT_TRUE(std::equal(x, x + 12, glyph_table + 12 * 24));
    EXPECT_TRUE(std::equal(one, one + 12, glyph_table + 12 * 31));
    EXPECT_TRUE(std::all_of(glyph_table, glyph_table + 12, [](std::uint8_t b) { return b == 0; }));
}

// 'a' is 0x61: its low five bits give glyph 1, as for 'A', and bit 5 adds the dots above the box.
// The 0x77 fill tells an untouched cell from one written black.
TEST_F(Writer, DottedLetterDrawsDotsAboveColumnsZeroAndTwo) {
    std::memset(canvas, 0x77, sizeof canvas);
    draw_glyph(2, 10, 'a');
    for (int c = 0; c < 80; ++c) {
        const std::uint8_t expected = (c == 2 || c == 4) ? 0x0F : 0x77;
        EXPECT_EQ(cell(9, c), expected) << c;
    }
    EXPECT_TRUE(box_holds_glyph(2, 10, 1));
    EXPECT_EQ(cell(10, 1), 0x77);
    EXPECT_EQ(cell(10, 6), 0x77);
    EXPECT_EQ(cell(13, 2), 0x77);
}

// Column 76, row 57 is the last place where a 4 by 3 box fits on the 80 by 60 canvas.
TEST_F(Writer, GlyphReplacesItsWholeBoxAndIgnoresHighBits) {
    std::memset(canvas, 0x77, sizeof canvas);
    draw_glyph(76, 57, 0x80 | 0x40);  // blank, bits 6 and 7 ignored
    EXPECT_TRUE(box_holds_glyph(76, 57, 0));
    EXPECT_EQ(cell(56, 76), 0x77);
    draw_glyph(0, 0, 0);
    EXPECT_TRUE(box_holds_glyph(0, 0, 0));
}

// The step advances the phase modulo 8, then acts on the new value: 7 becomes 0 and draws the pen,
// 3 becomes 4 and erases it.
TEST_F(Writer, BlinkStepDrawsOnPhaseZeroAndErasesOnFour) {
    struct Case {
        std::uint8_t before;
        bool pen_shown;
        bool erased;
    };
    const Case cases[] = {{7, true, false}, {3, false, true}, {0, false, false}, {4, false, false}, {6, false, false}};
    for (const Case& c : cases) {
        std::memset(canvas, 0x77, sizeof canvas);
        pen_x = 8;
        pen_y = 4;
        pen_blink = c.before;
        pen_blink_step();
        EXPECT_EQ(pen_blink, (c.before + 1) & 7);
        EXPECT_EQ(box_holds_glyph(8, 4, 27), c.pen_shown) << int(c.before);
        EXPECT_EQ(box_holds_glyph(8, 4, 0), c.erased) << int(c.before);
        if (!c.pen_shown && !c.erased) {
            EXPECT_EQ(cell(4, 8), 0x77);
        }
    }
}

// The window is beats 100 to 104, and beat minus 100 is the letter's index. The pen block drawn
// after a letter is overwritten by the next one.
TEST_F(Writer, TypesOneLetterPerBeatInsideItsWindow) {
    const char text[] = "ABCDE";
    pen_x = 2;
    pen_y = 2;
    pen_blink = 5;

    scene_beat = 99;
    write_letters(100, 5, text);
    EXPECT_TRUE(std::all_of(canvas, canvas + 4800, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(pen_x, 2);
    EXPECT_EQ(pen_blink, 5);

    for (int i = 0; i < 5; ++i) {
        scene_beat = static_cast<std::uint16_t>(100 + i);
        write_letters(100, 5, text);
        EXPECT_TRUE(box_holds_glyph(2 + 4 * i, 2, static_cast<std::uint8_t>(text[i]))) << i;
        EXPECT_TRUE(box_holds_glyph(6 + 4 * i, 2, 27)) << i;
        EXPECT_EQ(pen_x, 6 + 4 * i);
        EXPECT_EQ(pen_blink, 0);
    }

    pen_blink = 5;
    std::uint8_t before[4800];
    std::memcpy(before, canvas, sizeof before);
    scene_beat = 105;
    write_letters(100, 5, text);
    EXPECT_EQ(std::memcmp(before, canvas, sizeof before), 0);
    EXPECT_EQ(pen_x, 22);
    EXPECT_EQ(pen_blink, 5);
}

TEST_F(Writer, CountZeroTypesNothing) {
    scene_beat = 50;
    write_letters(50, 0, "A");
    EXPECT_EQ(pen_x, 0);
    EXPECT_TRUE(std::all_of(canvas, canvas + 4800, [](std::uint8_t b) { return b == 0; }));
}

// The nineteenth letter, at column 74, would leave the pen at 78, where four columns no longer
// fit, so the pen wraps at once and not with the next letter.
TEST_F(Writer, LongLineWrapsAfterNineteenLettersFromColumnTwo) {
    const char text[] = "TIETOKONESUKUPOLVENUUSIA@RAJATTOMIA";
    pen_x = 2;
    pen_y = 18;
    for (int i = 0; i < 35; ++i) {
        scene_beat = static_cast<std::uint16_t>(263 + i);
        write_letters(263, 35, text);
        if (i == 18) {
            EXPECT_EQ(pen_x, 2);
            EXPECT_EQ(pen_y, 22);
        }
    }
    EXPECT_TRUE(box_holds_glyph(74, 18, 'N' & 0x1F));  // letter 19 on the first row
    EXPECT_TRUE(box_holds_glyph(2, 22, 'U' & 0x1F));   // letter 20 starts the next
    EXPECT_EQ(pen_x, 2 + 16 * 4);
    EXPECT_EQ(pen_y, 22);
}

// After letter 20 the pen would be at 80 and goes on at 4, not 0: the wrap takes off 76, as it
// turns 78 into 2.
TEST_F(Writer, LineFromColumnZeroHoldsTwentyLetters) {
    const char text[] = "ABCDEFGHIJKLMNOPQRSTU";
    for (int i = 0; i < 21; ++i) {
        scene_beat = static_cast<std::uint16_t>(i);
        write_letters(0, 21, text);
    }
    EXPECT_TRUE(box_holds_glyph(76, 0, 'T' & 0x1F));
    EXPECT_TRUE(box_holds_glyph(4, 4, 'U' & 0x1F));
    EXPECT_EQ(pen_x, 8);
    EXPECT_EQ(pen_y, 4);
}

// The count ends the text, not a zero; this array has no terminator.
TEST_F(Writer, ZeroByteIsTypedAsABlank) {
    const char text[] = {'A', 0, 'B'};
    for (int i = 0; i < 3; ++i) {
        scene_beat = static_cast<std::uint16_t>(10 + i);
        write_letters(10, 3, text);
    }
    EXPECT_TRUE(box_holds_glyph(0, 0, 1));
    EXPECT_TRUE(box_holds_glyph(4, 0, 0));
    EXPECT_TRUE(box_holds_glyph(8, 0, 2));
    EXPECT_EQ(pen_x, 12);
}

// Phase 3 on the first beat lets the next blink step reach 4 and erase the pen before the second
// beat moves it.
TEST_F(Writer, NewlineActsOnItsTwoBeatsOnly) {
    pen_x = 50;
    pen_y = 250;
    pen_blink = 6;
    struct Step {
        std::uint16_t beat;
        std::uint8_t blink, x, y;
    };
    const Step steps[] = {{208, 6, 50, 250}, {209, 3, 50, 250}, {210, 3, 2, 2}, {211, 3, 2, 2}};
    for (const Step& s : steps) {
        scene_beat = s.beat;
        pen_newline(209, 210, 2, 8);  // pen_y wraps: 250 + 8 = 258 - 256
        EXPECT_EQ(pen_blink, s.blink) << s.beat;
        EXPECT_EQ(pen_x, s.x) << s.beat;
        EXPECT_EQ(pen_y, s.y) << s.beat;
    }
}

// "ABCD" is an array of five characters with its terminator, which the first function leaves out
// of the count.
TEST(TypedLine, CountsItsTextOrOneMoreWithTheTerminator) {
    constexpr TypedLine plain = typed_line(30, "ABCD", {40, 41, 2, 4});
    constexpr TypedLine with_zero = typed_line_and_terminator(30, "ABCD");
    static_assert(plain.count == 4 && with_zero.count == 5);
    EXPECT_EQ(plain.newline.move_beat, 41);
    EXPECT_EQ(with_zero.newline.move_beat, 0);
}

// Within a beat a line's letter comes before its newline, and the newline's
// move before the next line's first letter.
TEST_F(Writer, TypeLinesTypesEachLineThenMovesThePen) {
    const TypedLine block[] = {
        typed_line(10, "AB", {11, 12, 30, 6}),
        typed_line(12, "C"),
    };
    pen_x = 2;
    pen_y = 2;
    struct Step {
        std::uint16_t beat;
        std::uint8_t blink, x, y;
    };
    // On beat 11 'B' sets the phase to 0 and the newline then makes it 3. On beat 12 the pen moves
    // to (30, 8) before 'C' is typed there.
    const Step steps[] = {{9, 0, 2, 2}, {10, 0, 6, 2}, {11, 3, 10, 2}, {12, 0, 34, 8}, {13, 0, 34, 8}};
    for (const Step& s : steps) {
        scene_beat = s.beat;
        type_lines(block);
        EXPECT_EQ(pen_blink, s.blink) << s.beat;
        EXPECT_EQ(pen_x, s.x) << s.beat;
        EXPECT_EQ(pen_y, s.y) << s.beat;
    }
    EXPECT_TRUE(box_holds_glyph(2, 2, 'A'));
    EXPECT_TRUE(box_holds_glyph(6, 2, 'B'));
    EXPECT_TRUE(box_holds_glyph(10, 2, letter_pen));  // not erased: no blink step ran
    EXPECT_TRUE(box_holds_glyph(30, 8, 'C'));
    EXPECT_TRUE(box_holds_glyph(34, 8, letter_pen));
}

// The zero is drawn at column 10 over the 0x77 fill, so the test would notice if it only moved the
// pen.
TEST_F(Writer, TheTerminatorIsTypedAsABlankThatMovesThePen) {
    const TypedLine line[] = {typed_line_and_terminator(20, "AB")};
    std::memset(canvas, 0x77, sizeof canvas);
    pen_x = 2;
    pen_y = 2;
    for (std::uint16_t beat = 20; beat <= 23; ++beat) {
        scene_beat = beat;
        type_lines(line);
    }
    EXPECT_TRUE(box_holds_glyph(10, 2, letter_blank));
    EXPECT_TRUE(box_holds_glyph(14, 2, letter_pen));
    EXPECT_EQ(pen_x, 14);
}

}  // namespace
}  // namespace intro
