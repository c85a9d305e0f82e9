#include "scenes/scene_0.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/random.h"
#include "core/scene_clock.h"
#include "data/art.h"
#include "data/tables.h"
#include "effects/noise.h"
#include "platform/video.h"
#include "random_draws.h"
#include "scene_driver.h"
#include "screen/canvas.h"
#include "screen/pictures.h"
#include "writer/writer.h"

namespace intro {
namespace {

using Scene0 = SceneTest<0>;

TEST_F(Scene0, OverlayComesOnAtTheFirstTick) {
    canvas[0] = 0xFF;
    run_frame();
    EXPECT_EQ(overlay_enable, 0);
    run_ticks(1);
    EXPECT_EQ(scene_beat, 1);
    EXPECT_EQ(overlay_enable, 1);
    run_frame();  // the next frame shows the canvas
    EXPECT_EQ(text_memory[0].attribute, 0xFF);
}

TEST_F(Scene0, PenBlinksAloneFromBeat135) {
    run_to_beat(134);
    EXPECT_FALSE(box_holds_glyph(2, 2, letter_pen));
    run_to_beat(135);
    EXPECT_TRUE(box_holds_glyph(2, 2, letter_pen));
    run_to_beat(138);
    EXPECT_TRUE(box_holds_glyph(2, 2, letter_pen));
    run_to_beat(139);
    EXPECT_TRUE(box_holds_glyph(2, 2, letter_blank));
    run_to_beat(143);
    EXPECT_TRUE(box_holds_glyph(2, 2, letter_pen));
}

TEST_F(Scene0, FirstLineIsTypedWithDots) {
    run_to_beat(192);
    EXPECT_TRUE(box_holds_glyph(2, 2, 'T'));
    EXPECT_TRUE(box_holds_glyph(6, 2, letter_pen));
    run_to_beat(203);
    const std::uint8_t line[] = "TaMaN@PaIVaN";
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(box_holds_glyph(2 + 4 * i, 2, line[i])) << i;
    // The dots of the first a lie in canvas row 1 above its columns 0 and 2.
    EXPECT_EQ(canvas[80 + 6], 0x0F);
    EXPECT_EQ(canvas[80 + 8], 0x0F);
    EXPECT_EQ(canvas[80 + 7], 0x00);
    EXPECT_EQ(pen_x, 50);
}

TEST_F(Scene0, NewlineErasesThePenOnItsBlinkBeat) {
    run_to_beat(224);
    EXPECT_TRUE(box_holds_glyph(58, 6, letter_pen));
    run_to_beat(225);  // last letter, then the pen is drawn and erased at once
    EXPECT_TRUE(box_holds_glyph(58, 6, 'I'));
    EXPECT_TRUE(box_holds_glyph(62, 6, letter_blank));
    EXPECT_EQ(pen_blink, 4);
    run_to_beat(226);
    EXPECT_EQ(pen_x, 2);
    EXPECT_EQ(pen_y, 10);
    run_to_beat(227);
    EXPECT_TRUE(box_holds_glyph(2, 10, 'K'));
}

TEST_F(Scene0, FirstBlockScrollsThirteenRowsAndWrapsItsLongLine) {
    run_to_beat(287);
    EXPECT_EQ(overlay_row, 0);
    run_to_beat(288);
    EXPECT_EQ(overlay_row, 1);
    run_to_beat(289);
    EXPECT_EQ(overlay_row, 1);
    run_to_beat(297);
    EXPECT_TRUE(box_holds_glyph(2, 22, 'U'));  // letter 20 of the 35
    EXPECT_TRUE(box_holds_glyph(62, 22, 'A'));
    run_to_beat(313);
    EXPECT_EQ(overlay_row, 13);
    EXPECT_TRUE(box_holds_glyph(58, 26, 'A'));
    run_to_beat(335);
    EXPECT_EQ(overlay_row, 13);
}

TEST_F(Scene0, FirstDissolveClearsTheBlock) {
    run_to_beat(335);
    const std::uint32_t before = random_state();
    run_to_beat(351);
    EXPECT_EQ(random_state(), testing::state_after(before, 64));
    for (int n = 0; n < 48 * 80; ++n) EXPECT_EQ(canvas[n], 0) << n;
}

TEST_F(Scene0, DissolveAt472StopsAfterEightSteps) {
    run_to_beat(471);
    std::memset(canvas, 0xFF, 48 * 80);
    const std::uint32_t before = random_state();
    run_to_beat(479);
    EXPECT_EQ(random_state(), testing::state_after(before, 64));
    EXPECT_EQ(std::count(canvas, canvas + 48 * 80, 0), 8 * 240);
    for (int s = 0; s < 8; ++s) EXPECT_EQ(canvas[dissolve_order[s]], 0) << s;
    for (int s = 8; s < 16; ++s) EXPECT_EQ(canvas[dissolve_order[s]], 0xFF) << s;
    EXPECT_EQ(overlay_row, 25);
    run_to_beat(480);
    EXPECT_EQ(random_state(), testing::state_after(before, 64));
    for (int n = 0; n < 160; ++n) EXPECT_EQ(canvas[n], 0) << n;
}

TEST_F(Scene0, ImagesSlideThroughTheOverlay) {
    struct Step {
        std::uint16_t beat;
        int row;
    };
    const Step steps[] = {{476, 0}, {477, 25}, {480, 25}, {481, 24}, {504, 1},
                          {515, 1}, {516, 2},  {539, 25}, {575, 25}};
    for (const Step& s : steps) {
        run_to_beat(s.beat);
        EXPECT_EQ(overlay_row, s.row) << s.beat;
    }
    for (int n = 0; n < 48 * 80; ++n) EXPECT_EQ(canvas[n], 0) << n;
}

TEST_F(Scene0, ImagesUnpackAtCanvasRowsTwoAndTwentyFive) {
    static std::uint8_t expected[4800];
    std::memset(expected, 0, sizeof expected);
    unpack_runs(runs_scene0_top, expected + 2 * 80);
    run_to_beat(480);
    EXPECT_EQ(std::memcmp(canvas, expected, 4000), 0);
    unpack_runs(runs_scene0_low, expected + 25 * 80);
    run_to_beat(515);
    EXPECT_EQ(std::memcmp(canvas, expected, 4800), 0);
}

TEST_F(Scene0, EndsAtBeat576AndUsesUpPendingTicks) {
    run_to_beat(575);
    const auto last = static_cast<std::uint16_t>(ticks_done + 4);
    const std::uint8_t u_before = fx_params[0];
    run_pass_with_ticks(4 + 50);
    EXPECT_EQ(scene_index, 1);
    EXPECT_EQ(scene_beat, beat_marker_4096);
    EXPECT_EQ(ticks_done, last + 50);
    EXPECT_NE(fx_params[0], u_before);  // the drift goes on
    for (const TextCell& c : text_memory) {
        EXPECT_EQ(c.character, half_block);
        EXPECT_EQ(c.attribute, 0);
    }
}

// The state a catch-up that skips frames must leave exactly as a frame per tick.
struct Snapshot {
    std::uint8_t canvas[4800];
    std::uint8_t pen_x, pen_y, pen_blink, overlay_row;
    std::uint32_t random;
};

Snapshot snapshot() {
    Snapshot s{};
    std::memcpy(s.canvas, canvas, sizeof s.canvas);
    s.pen_x = pen_x;
    s.pen_y = pen_y;
    s.pen_blink = pen_blink;
    s.overlay_row = overlay_row;
    s.random = random_state();
    return s;
}

TEST_F(Scene0, SkipTypesTheSameLettersInABurst) {
    run_to_beat(340);
    const Snapshot stepped = snapshot();

    enter_scene(0);
    run_to_beat(316);
    run_pass_with_ticks(ticks_per_skip);
    ASSERT_EQ(scene_beat, 340);
    const Snapshot skipped = snapshot();
    EXPECT_EQ(std::memcmp(stepped.canvas, skipped.canvas, sizeof stepped.canvas), 0);
    EXPECT_EQ(stepped.pen_x, skipped.pen_x);
    EXPECT_EQ(stepped.pen_y, skipped.pen_y);
    EXPECT_EQ(stepped.pen_blink, skipped.pen_blink);
    EXPECT_EQ(stepped.overlay_row, skipped.overlay_row);
    EXPECT_EQ(stepped.random, skipped.random);
}

}  // namespace
}  // namespace intro
