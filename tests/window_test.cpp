// The window's pieces that need no display: where the picture goes at 4:3
// and how large the window opens, and how its keys become the DOS keyboard's.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/console.h"
#include "platform/host/window/keys.h"
#include "platform/host/window/layout.h"
#include "platform/host/window/sharp_scale.h"
#include "platform/pc/vga_text.h"

namespace intro::host {

// For the failure messages: found by gtest beside the types they print.
void PrintTo(const PixelSize& size, std::ostream* out);
void PrintTo(const PixelRect& rect, std::ostream* out);
void PrintTo(const PixelSize& size, std::ostream* out) { *out << size.width << "x" << size.height; }
void PrintTo(const PixelRect& rect, std::ostream* out) {
    *out << rect.width << "x" << rect.height << " at " << rect.x << "," << rect.y;
}

namespace {

TEST(WindowLayout, FirstSizeShowsEveryScanLineAsWholeScreenLines) {
    struct Case {
        PixelSize desktop, window;
    };
    const Case cases[] = {
        {{1920, 1040}, {1067, 800}},   // a 1080p desktop less its panel: two lines a scan line
        {{2560, 1400}, {1600, 1200}},  // three
        {{3840, 2120}, {2667, 2000}},  // five
        {{1600, 1200}, {1600, 1200}},  // exactly three
        {{1366, 728}, {960, 720}},     // 800 lines do not fit, 960x720 does
        {{1024, 700}, {533, 400}},     // neither: one line a scan line
        {{1066, 800}, {960, 720}},     // 800 lines, but 1067 columns do not fit
        {{500, 480}, {500, 375}},      // smaller than one line a scan line: the largest 4:3
    };
    for (const Case& c : cases)
        EXPECT_EQ(first_window_size(c.desktop), c.window) << ::testing::PrintToString(c.desktop);
}

TEST(WindowLayout, PictureIsTheLargestCentredFourByThree) {
    struct Case {
        PixelSize output;
        PixelRect place;
    };
    const Case cases[] = {
        {{1067, 800}, {0, 0, 1067, 800}},
        {{960, 720}, {0, 0, 960, 720}},
        {{1920, 1080}, {240, 0, 1440, 1080}},  // bars left and right
        {{1000, 1000}, {0, 125, 1000, 750}},   // bars above and below
        {{1280, 1024}, {0, 32, 1280, 960}},
        {{1000, 700}, {33, 0, 933, 700}},   // 933.3 rounds down, the odd pixel to the right
        {{799, 1000}, {0, 200, 799, 599}},  // 599.25 rounds down
    };
    for (const Case& c : cases) EXPECT_EQ(picture_rect(c.output), c.place) << ::testing::PrintToString(c.output);
}

TEST(WindowLayout, SharpStageIsTheNextWholeMultiple) {
    struct Case {
        PixelSize place, stage;
    };
    const Case cases[] = {
        {{1067, 800}, {1440, 800}},  // lines exact, dots scaled down from twice
        {{960, 720}, {1440, 800}},    {{1440, 1080}, {1440, 1200}},
        {{720, 400}, {720, 400}},  // the picture's own size needs no stage
        {{533, 400}, {720, 400}},  // smaller: linear from the picture itself
        {{2880, 2160}, {2880, 2400}},
    };
    for (const Case& c : cases) EXPECT_EQ(sharp_stage_size(c.place), c.stage) << ::testing::PrintToString(c.place);
}

TEST(WindowSharpScaler, WholeMultiplesAreNearestNeighbourAlone) {
    for (const auto& tap : SharpScaler::taps(1440, vga_width)) EXPECT_EQ(tap.weight, 0);
    const auto taps = SharpScaler::taps(1440, vga_width);
    for (std::size_t x = 0; x < 1440; ++x) ASSERT_EQ(taps[x].first, static_cast<int>(x / 2)) << x;
    const auto same = SharpScaler::taps(vga_height, vga_height);
    for (std::size_t y = 0; y < std::size_t{vga_height}; ++y) ASSERT_EQ(same[y].first, static_cast<int>(y)) << y;
}

TEST(WindowSharpScaler, EveryDotEdgeBlendsAtMostOneScreenPixel) {
    for (const int screen_size : {1067, 960, 1440, 1000, 2667}) {
        const auto taps = SharpScaler::taps(screen_size, vga_width);
        EXPECT_EQ(taps.front().first, 0);
        EXPECT_EQ(taps.back().first, vga_width - 1);
        int blended = 0;
        for (std::size_t x = 0; x < taps.size(); ++x) {
            const auto& tap = taps[x];
            ASSERT_TRUE(tap.weight == 0 ? tap.second == tap.first : tap.second == tap.first + 1) << x;
            ASSERT_LT(tap.weight, 256);
            if (x > 0) {
                ASSERT_GE(tap.first, taps[x - 1].first) << x;
                // Two blends in a row would be a blur across the edge.
                ASSERT_FALSE(tap.weight != 0 && taps[x - 1].weight != 0 && tap.first == taps[x - 1].first) << x;
            }
            blended += tap.weight != 0;
        }
        EXPECT_LE(blended, vga_width - 1) << screen_size;
    }
}

TEST(WindowSharpScaler, ADotStaysWithinItsPlaceAndKeepsItsColour) {
    // One white dot on black at dot 100 of line 200, scaled to 1067x800.
    std::vector<std::uint32_t> picture(vga_width * vga_height, 0xFF000000);
    picture[200 * vga_width + 100] = 0xFFFFFFFF;
    SharpScaler scaler;
    scaler.set_place({1067, 800});
    std::vector<std::uint32_t> screen(1067 * 800);
    scaler.scale(picture.data(), screen.data(), 1067 * sizeof(std::uint32_t));
    int mostly_white = 0;
    for (int y = 0; y < 800; ++y) {
        for (int x = 0; x < 1067; ++x) {
            const std::uint32_t pixel = screen[static_cast<std::size_t>(y * 1067 + x)];
            ASSERT_EQ(pixel >> 24, 0xFFu);
            if ((pixel & 0xFFFFFF) == 0) continue;
            // Lines 400 and 401 are the dot's line; columns 148.2 to 149.7 its place.
            ASSERT_TRUE(y == 400 || y == 401) << x << "," << y;
            ASSERT_TRUE(x >= 147 && x <= 150) << x << "," << y;
            // Grey, never tinted.
            ASSERT_EQ(pixel & 0xFF, (pixel >> 8) & 0xFF);
            ASSERT_EQ(pixel & 0xFF, (pixel >> 16) & 0xFF);
            mostly_white += (pixel & 0xFF) >= 0x80;
        }
    }
    // The dot covers 1.48 screen columns, 148.2 to 149.7: two pixels, each
    // mostly its own, on both of its lines.
    EXPECT_EQ(mostly_white, 4);
}

TEST(WindowKeys, KeysWithoutTextBecomeTheirDosCharacterOrZeroAndScanCode) {
    struct Case {
        SDL_Keycode key;
        std::uint16_t modifiers;
        Keystroke keystroke;
    };
    const Case cases[] = {
        {SDLK_ESCAPE, KMOD_NONE, {key_escape, 0}}, {SDLK_RETURN, KMOD_NONE, {0x0D, 0}},
        {SDLK_KP_ENTER, KMOD_NONE, {0x0D, 0}},     {SDLK_BACKSPACE, KMOD_NONE, {0x08, 0}},
        {SDLK_TAB, KMOD_NONE, {0x09, 0}},          {SDLK_TAB, KMOD_LSHIFT, {0, 0x0F}},
        {SDLK_a, KMOD_LCTRL, {0x01, 0}},           {SDLK_z, KMOD_RCTRL, {0x1A, 0}},
        {SDLK_UP, KMOD_NONE, {0, 0x48}},           {SDLK_DOWN, KMOD_NONE, {0, 0x50}},
        {SDLK_LEFT, KMOD_NONE, {0, 0x4B}},         {SDLK_RIGHT, KMOD_NONE, {0, 0x4D}},
        {SDLK_HOME, KMOD_NONE, {0, 0x47}},         {SDLK_END, KMOD_NONE, {0, 0x4F}},
        {SDLK_PAGEUP, KMOD_NONE, {0, 0x49}},       {SDLK_PAGEDOWN, KMOD_NONE, {0, 0x51}},
        {SDLK_INSERT, KMOD_NONE, {0, 0x52}},       {SDLK_DELETE, KMOD_NONE, {0, 0x53}},
        {SDLK_F1, KMOD_NONE, {0, 0x3B}},           {SDLK_F10, KMOD_NONE, {0, 0x44}},
        {SDLK_F12, KMOD_NONE, {0, 0x86}},
    };
    for (const Case& c : cases) {
        const auto keystroke = keystroke_for_key(c.key, c.modifiers);
        ASSERT_TRUE(keystroke.has_value()) << SDL_GetKeyName(c.key);
        EXPECT_EQ(*keystroke, c.keystroke) << SDL_GetKeyName(c.key);
    }
}

TEST(WindowKeys, TypedKeysAndModifiersAloneGiveNoKeystroke) {
    // Letters, digits and space come as typed text; Shift and friends alone
    // give DOS nothing.
    for (const SDL_Keycode key :
         {SDLK_a, SDLK_0, SDLK_1, SDLK_SPACE, SDLK_LSHIFT, SDLK_RCTRL, SDLK_LALT, SDLK_CAPSLOCK, SDLK_NUMLOCKCLEAR})
        EXPECT_FALSE(keystroke_for_key(key, KMOD_NONE).has_value()) << SDL_GetKeyName(key);
}

TEST(WindowKeys, FullScreenKeysAreTheWindowsOwn) {
    EXPECT_TRUE(is_fullscreen_key(SDLK_F11, KMOD_NONE));
    EXPECT_TRUE(is_fullscreen_key(SDLK_RETURN, KMOD_LALT));
    EXPECT_TRUE(is_fullscreen_key(SDLK_KP_ENTER, KMOD_RALT));
    EXPECT_FALSE(is_fullscreen_key(SDLK_RETURN, KMOD_NONE));
    EXPECT_FALSE(is_fullscreen_key(SDLK_F12, KMOD_NONE));
    EXPECT_FALSE(is_fullscreen_key(SDLK_ESCAPE, KMOD_LALT));
}

TEST(WindowKeys, TypedTextBecomesCodePage437) {
    EXPECT_EQ(typed_text_to_cp437("1"), "1");
    EXPECT_EQ(typed_text_to_cp437(" "), " ");
    // The notice's a-diaeresis, and what a Finnish keyboard types besides.
    EXPECT_EQ(typed_text_to_cp437("äöÄÖå"), "\x84\x94\x8E\x99\x86");
    // Text an input method sends at once; the euro sign has no glyph.
    EXPECT_EQ(typed_text_to_cp437("a€ß½"), "a\xE1\xAB");
}

TEST(WindowKeyboardBuffer, KeyWithoutCharacterIsReadAsZeroThenItsScanCode) {
    KeyboardBuffer buffer;
    ASSERT_TRUE(buffer.push({0, 0x48}));
    ASSERT_TRUE(buffer.push({'x', 0}));
    ASSERT_FALSE(buffer.empty());
    EXPECT_EQ(buffer.take(), 0);
    ASSERT_FALSE(buffer.empty());
    EXPECT_EQ(buffer.take(), 0x48);
    EXPECT_EQ(buffer.take(), 'x');
    EXPECT_TRUE(buffer.empty());
}

TEST(WindowKeyboardBuffer, HoldsFifteenKeystrokesAndLosesTheSixteenth) {
    KeyboardBuffer buffer;
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(buffer.push({static_cast<std::uint8_t>('a' + i), 0}));
    // A key without a character takes one place, as its word does.
    ASSERT_TRUE(buffer.push({0, 0x3B}));
    EXPECT_FALSE(buffer.push({'p', 0}));
    for (int i = 0; i < 14; ++i) ASSERT_EQ(buffer.take(), 'a' + i);
    // Reading its 0 frees its place; the scan code still comes next.
    EXPECT_EQ(buffer.take(), 0);
    EXPECT_TRUE(buffer.push({'q', 0}));
    EXPECT_EQ(buffer.take(), 0x3B);
    EXPECT_EQ(buffer.take(), 'q');
    EXPECT_TRUE(buffer.empty());
}

TEST(WindowKeyboardBuffer, ClearForgetsEvenAHalfReadKey) {
    KeyboardBuffer buffer;
    buffer.push({0, 0x50});
    buffer.push({'y', 0});
    EXPECT_EQ(buffer.take(), 0);
    buffer.clear();
    EXPECT_TRUE(buffer.empty());
}

}  // namespace
}  // namespace intro::host
