// The VGA text-mode renderer and its font: the shapes the show's pictures rely
// on, the 9th column, the colours, blinking and the hardware cursor.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/vga_text.h"
#include "platform/video.h"

namespace {

using namespace intro;
using namespace intro::host;

const std::uint8_t* glyph(std::uint8_t code) { return vga_font[code]; }

int lit_dots(std::uint8_t code) {
    int count = 0;
    for (int line = 0; line < 16; ++line) count += std::popcount(glyph(code)[line]);
    return count;
}

TEST(VgaFont, FullBlockFillsEveryLine) {
    for (int line = 0; line < 16; ++line) EXPECT_EQ(glyph(0xDB)[line], 0xFF) << "line " << line;
}

// The VGA's 8x16 half blocks split a cell 7 over 9, not 8 over 8: the upper
// block keeps the 8x14 font's seven lines. Together they tile the cell.
TEST(VgaFont, HalfBlocksSplitTheCellAtLineSeven) {
    for (int line = 0; line < 16; ++line) {
        EXPECT_EQ(glyph(0xDF)[line], line < 7 ? 0xFF : 0x00) << "upper half, line " << line;
        EXPECT_EQ(glyph(0xDC)[line], line < 7 ? 0x00 : 0xFF) << "lower half, line " << line;
        EXPECT_EQ(glyph(0xDD)[line], 0xF0) << "left half, line " << line;
        EXPECT_EQ(glyph(0xDE)[line], 0x0F) << "right half, line " << line;
    }
}

TEST(VgaFont, ShadesHoldAQuarterHalfAndThreeQuartersOfTheirDots) {
    EXPECT_EQ(lit_dots(0xB0), 128 / 4);
    EXPECT_EQ(lit_dots(0xB1), 128 / 2);
    EXPECT_EQ(lit_dots(0xB2), 128 * 3 / 4);
    // Evenly: every line of a shade carries the same share.
    const std::uint8_t shades[] = {0xB0, 0xB1, 0xB2};
    for (const std::uint8_t code : shades)
        for (int line = 0; line < 16; ++line)
            EXPECT_EQ(std::popcount(glyph(code)[line]), lit_dots(code) / 16)
                << std::hex << int{code} << " line " << line;
}

// Which cell edges each box-drawing character's lines reach.
struct BoxGlyph {
    std::uint8_t code;
    bool up, down, left, right;
};
constexpr BoxGlyph box_glyphs[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 1, 0}, {0xB6, 1, 1, 1, 0}, {0xB7, 0, 1, 1, 0},
    {0xB8, 0, 1, 1, 0}, {0xB9, 1, 1, 1, 0}, {0xBA, 1, 1, 0, 0}, {0xBB, 0, 1, 1, 0}, {0xBC, 1, 0, 1, 0},
    {0xBD, 1, 0, 1, 0}, {0xBE, 1, 0, 1, 0}, {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1},
    {0xC2, 0, 1, 1, 1}, {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 1},
    {0xC7, 1, 1, 0, 1}, {0xC8, 1, 0, 0, 1}, {0xC9, 0, 1, 0, 1}, {0xCA, 1, 0, 1, 1}, {0xCB, 0, 1, 1, 1},
    {0xCC, 1, 1, 0, 1}, {0xCD, 0, 0, 1, 1}, {0xCE, 1, 1, 1, 1}, {0xCF, 1, 0, 1, 1}, {0xD0, 1, 0, 1, 1},
    {0xD1, 0, 1, 1, 1}, {0xD2, 0, 1, 1, 1}, {0xD3, 1, 0, 0, 1}, {0xD4, 1, 0, 0, 1}, {0xD5, 0, 1, 0, 1},
    {0xD6, 0, 1, 0, 1}, {0xD7, 1, 1, 1, 1}, {0xD8, 1, 1, 1, 1}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

TEST(VgaFont, BoxLinesReachExactlyTheEdgesTheyJoin) {
    for (const BoxGlyph& box : box_glyphs) {
        const std::uint8_t* g = glyph(box.code);
        bool left = false, right = false;
        for (int line = 0; line < 16; ++line) {
            left |= (g[line] & 0x80) != 0;
            right |= (g[line] & 0x01) != 0;
        }
        SCOPED_TRACE(testing::Message() << "glyph 0x" << std::hex << int{box.code});
        EXPECT_EQ(g[0] != 0, box.up);
        EXPECT_EQ(g[15] != 0, box.down);
        EXPECT_EQ(left, box.left);
        EXPECT_EQ(right, box.right);
        // A line that reaches the top runs on to the bottom edge's columns or
        // stops at a horizontal line, never in mid-air.
        if (box.up && box.down) {
            EXPECT_EQ(g[0], g[15]);
        }
    }
}

// The card repeats the 8th column only for 0xC0-0xDF, and the font was drawn
// for it: every glyph whose lines leave through the right edge is in that range.
TEST(VgaFont, EveryGlyphReachingTheRightEdgeIsALineGraphic) {
    for (const BoxGlyph& box : box_glyphs)
        EXPECT_TRUE(!box.right || (box.code >= 0xC0 && box.code <= 0xDF)) << std::hex << int{box.code};
    const std::uint8_t blocks[] = {0xDB, 0xDC, 0xDF};
    for (const std::uint8_t code : blocks) EXPECT_TRUE(code >= 0xC0 && code <= 0xDF);
}

// ä and ö are a and o with two dots above them, in the lines a plain
// lowercase letter leaves empty.
TEST(VgaFont, UmlautVowelsAreTheirVowelsWithTwoDots) {
    for (const auto& [umlaut, vowel] : {std::pair<std::uint8_t, std::uint8_t>{0x84, 'a'}, {0x94, 'o'}}) {
        SCOPED_TRACE(testing::Message() << "glyph 0x" << std::hex << int{umlaut});
        int first_vowel_line = 0;
        while (glyph(vowel)[first_vowel_line] == 0) ++first_vowel_line;
        ASSERT_GE(first_vowel_line, 3);
        for (int line = first_vowel_line; line < 16; ++line) EXPECT_EQ(glyph(umlaut)[line], glyph(vowel)[line]);
        int dot_lines = 0;
        for (int line = 0; line < first_vowel_line; ++line) {
            const std::uint8_t bits = glyph(umlaut)[line];
            if (bits == 0) continue;
            ++dot_lines;
            // Two separate runs of dots: a gap between the leftmost and rightmost.
            const int highest = 7 - std::countl_zero(bits), lowest = std::countr_zero(bits);
            const unsigned span = (0xFFu >> (7 - highest)) & (0xFFu << lowest);
            EXPECT_NE(bits, span) << "the dots touch";
        }
        EXPECT_GE(dot_lines, 1);
        EXPECT_LT(dot_lines, first_vowel_line);  // a blank line between the dots and the letter
    }
}

// A frame rendered from a page the test fills itself.
struct Frame {
    TextCell cells[text_cells]{};
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(vga_width * vga_height);
    int cursor_column = -1, cursor_row = -1;
    bool blink_enabled = false;

    void fill(TextCell cell) {
        for (TextCell& c : cells) c = cell;
    }
    void render(VgaPhase phase = {true, true}) {
        render_vga_indices({cells, cursor_column, cursor_row, blink_enabled}, phase, pixels.data(), vga_width);
    }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * vga_width + x)]; }
};

TEST(VgaRender, HalfBlocksShowForegroundOverBackgroundAcrossAllNineColumns) {
    Frame frame;
    frame.fill({0xDF, 0x4E});  // yellow over red
    frame.render();
    for (int y = 0; y < vga_height; ++y)
        for (int x = 0; x < vga_width; ++x) ASSERT_EQ(frame.at(x, y), y % 16 < 7 ? 14 : 4) << x << "," << y;
}

TEST(VgaRender, NinthColumnJoinsLineGraphicsAndSeparatesEverythingElse) {
    Frame frame;
    frame.fill({' ', 0x1F});
    // A horizontal line across the screen, a shade row and a letter row.
    for (int x = 0; x < text_columns; ++x) {
        frame.cells[x] = {0xC4, 0x1F};
        frame.cells[text_columns + x] = {0xB2, 0x1F};
        frame.cells[2 * text_columns + x] = {0xDB, 0x1F};
    }
    frame.render();
    int line_row = 0;
    while (glyph(0xC4)[line_row] != 0xFF) ++line_row;
    for (int x = 0; x < vga_width; ++x) {
        EXPECT_EQ(frame.at(x, line_row), 15) << "the line has a gap at x " << x;
        EXPECT_EQ(frame.at(x, 2 * 16 + 5), 15) << "full blocks have a gap at x " << x;
    }
    // 0xB2 lies outside 0xC0-0xDF: its 9th column is background even where
    // its 8th is lit.
    for (int y = 16; y < 32; ++y) {
        EXPECT_EQ(frame.at(8, y), 1) << "line " << y;
        if (glyph(0xB2)[y - 16] & 1) {
            EXPECT_EQ(frame.at(7, y), 15);
        }
    }
}

TEST(VgaRender, BitSevenBrightensTheBackgroundOnceBlinkingIsDisabled) {
    Frame frame;
    frame.fill({'A', 0xF1});
    frame.render({true, false});
    EXPECT_EQ(frame.at(0, 0), 15);  // white background
    EXPECT_EQ(frame.at(8, 5), 15);
    int foreground = 0;
    for (int x = 0; x < 8; ++x) foreground += frame.at(x, 5) == 1;
    EXPECT_GT(foreground, 0);  // blue letter, shown whatever the phase
}

TEST(VgaRender, WithBlinkingEnabledBitSevenBlinksTheForegroundOverADarkBackground) {
    Frame frame;
    frame.blink_enabled = true;
    frame.fill({0xDB, 0xF1});
    frame.render({true, true});
    EXPECT_EQ(frame.at(4, 8), 1);  // lit: the blue full block
    EXPECT_EQ(frame.at(8, 8), 1);  // the 9th column repeats it
    frame.render({true, false});
    for (int y = 0; y < vga_height; ++y)
        for (int x = 0; x < vga_width; ++x) ASSERT_EQ(frame.at(x, y), 7) << x << "," << y;  // light grey, not white
    // The cursor lies on the glyph's dots and blinks away with them.
    frame.cursor_column = 0;
    frame.cursor_row = 0;
    frame.render({true, false});
    EXPECT_EQ(frame.at(4, 13), 7);
    frame.fill({' ', 0xF1});
    frame.render({true, true});
    EXPECT_EQ(frame.at(4, 13), 1);
    // Without bit 7 nothing blinks.
    frame.fill({0xDB, 0x71});
    frame.render({true, false});
    EXPECT_EQ(frame.at(4, 8), 1);
}

TEST(VgaRender, CursorIsTwoScanLinesInTheCellsForegroundWhileLit) {
    Frame frame;
    frame.fill({0xDF, 0x00});
    frame.cells[24 * text_columns] = {0xDF, 0x2C};  // light red over green
    frame.cursor_column = 0;
    frame.cursor_row = 24;
    frame.render({true, true});
    for (int line = 0; line < 16; ++line)
        for (int x = 0; x < 9; ++x) {
            const int expected = line == 13 || line == 14 ? 12 : line < 7 ? 12 : 2;
            EXPECT_EQ(frame.at(x, 24 * 16 + line), expected) << "line " << line << " x " << x;
        }
    EXPECT_EQ(frame.at(9, 24 * 16 + 13), 0);  // the next cell is untouched
    const std::vector<std::uint8_t> lit = frame.pixels;
    frame.render({false, true});
    for (int x = 0; x < 9; ++x) EXPECT_EQ(frame.at(x, 24 * 16 + 13), 2);
    int changed = 0;
    for (std::size_t i = 0; i < lit.size(); ++i) changed += lit[i] != frame.pixels[i];
    EXPECT_EQ(changed, 2 * 9);
}

TEST(VgaRender, CursorOffThePageShowsNowhere) {
    Frame frame;
    frame.fill({' ', 0x1F});
    frame.render({false, true});
    const std::vector<std::uint8_t> without = frame.pixels;
    for (const auto& [column, row] : {std::pair{-1, 0}, {80, 0}, {0, 25}, {0, -1}}) {
        frame.cursor_column = column;
        frame.cursor_row = row;
        frame.render({true, true});
        EXPECT_EQ(frame.pixels, without) << column << "," << row;
    }
}

TEST(VgaRender, ThirtyTwoBitPixelsAreThePaletteOfTheIndicesAtAnyPitch) {
    Frame frame;
    for (int i = 0; i < text_cells; ++i)
        frame.cells[i] = {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13)};
    frame.cursor_column = 5;
    frame.cursor_row = 3;
    frame.render();
    const VgaColours32 colours = vga_colours_xrgb8888();
    constexpr int pitch_pixels = vga_width + 24;
    constexpr std::uint32_t untouched = 0x12345678;
    std::vector<std::uint32_t> out(pitch_pixels * vga_height, untouched);
    render_vga_32({frame.cells, 5, 3, false}, {true, true}, colours, out.data(), pitch_pixels * 4);
    for (int y = 0; y < vga_height; ++y) {
        const std::uint32_t* const line = out.data() + y * pitch_pixels;
        for (int x = 0; x < vga_width; ++x) ASSERT_EQ(line[x], colours[frame.at(x, y)]) << x << "," << y;
        for (int x = vga_width; x < pitch_pixels; ++x) ASSERT_EQ(line[x], untouched);
    }
}

TEST(VgaRender, IndicesLeaveThePaddingOfAWiderPitchAlone) {
    Frame frame;
    frame.fill({0xDB, 0x0F});
    constexpr int pitch = vga_width + 3;
    std::vector<std::uint8_t> out(pitch * vga_height, 0xEE);
    render_vga_indices({frame.cells, -1, -1, false}, {true, true}, out.data(), pitch);
    for (int y = 0; y < vga_height; ++y) {
        const std::uint8_t* const line = out.data() + y * pitch;
        EXPECT_EQ(line[vga_width - 1], 15);
        EXPECT_EQ(line[vga_width], 0xEE);
    }
}

TEST(VgaColours, ThirtyTwoBitLayoutsCarryTheDacColours) {
    const VgaColours32 xrgb = vga_colours_xrgb8888();
    EXPECT_EQ(xrgb[0], 0xFF000000u);
    EXPECT_EQ(xrgb[6], 0xFFAA5500u);  // brown
    EXPECT_EQ(xrgb[9], 0xFF5555FFu);
    EXPECT_EQ(xrgb[15], 0xFFFFFFFFu);
    const VgaColours32 rgba = vga_colours_rgba_bytes();
    std::uint8_t bytes[4];
    std::memcpy(bytes, &rgba[6], 4);
    EXPECT_EQ(bytes[0], 0xAA);
    EXPECT_EQ(bytes[1], 0x55);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0xFF);
}

// 70.087 frames a second: exactly 283,220 frames every 4041 seconds.
TEST(VgaTiming, FramesCountAtTheVerticalRefresh) {
    constexpr std::uint64_t second_ns = 1'000'000'000;
    EXPECT_EQ(vga_frames_at(0), 0u);
    EXPECT_EQ(vga_frames_at(second_ns), 70u);
    EXPECT_EQ(vga_frames_at(4041 * second_ns), 283'220u);
    EXPECT_EQ(vga_frames_at(4041 * second_ns - 1), 283'219u);
    // Weeks of run time stay exact.
    EXPECT_EQ(vga_frames_at(100 * 4041 * second_ns), 28'322'000u);
}

TEST(VgaTiming, CursorBlinksEverySixteenFramesAndCharactersEveryThirtyTwo) {
    // One frame lasts 14.268 ms.
    struct Case {
        std::uint64_t ms;
        bool cursor_lit, characters_lit;
    };
    for (const Case c : {Case{0, true, true}, Case{100, true, true}, Case{115, false, true}, Case{225, false, true},
                         Case{230, true, false}, Case{340, true, false}, Case{345, false, false},
                         Case{456, false, false}, Case{457, true, true}}) {
        const VgaPhase phase = vga_phase_at(c.ms * 1'000'000);
        EXPECT_EQ(phase.cursor_lit, c.cursor_lit) << c.ms << " ms";
        EXPECT_EQ(phase.characters_lit, c.characters_lit) << c.ms << " ms";
    }
}

void ignore_write(const char*) {}
std::uint8_t no_key() { return 0; }
bool nothing_pending() { return false; }
void no_enter() {}

TEST(VgaScreenNow, FollowsTheVideoServices) {
    reset_machine();
    install_backend({ignore_write, no_key, nothing_pending, no_enter});
    set_text_mode();
    VgaScreen screen = vga_screen_now();
    EXPECT_EQ(screen.cells, text_memory);
    EXPECT_TRUE(screen.blink_enabled);  // mode 3 starts with blinking
    EXPECT_EQ(screen.cursor_column, 0);
    EXPECT_EQ(screen.cursor_row, 0);
    disable_blink();
    place_cursor(1, 25);
    screen = vga_screen_now();
    EXPECT_FALSE(screen.blink_enabled);
    EXPECT_EQ(screen.cursor_column, 0);
    EXPECT_EQ(screen.cursor_row, 24);
    reset_machine();
}

}  // namespace
