#include "scenes/scene_4.h"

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
#include "writer/writer.h"

namespace intro {
namespace {

// What scene 3 leaves besides the clock: its pen where it stopped, and
// canvas rows 48 and on, which its last dissolve does not reach.
class Scene4 : public SceneTest<4> {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        pen_x = 40;
        pen_y = 30;
        pen_blink = 6;
        std::memset(canvas + 48 * 80, 0x33, sizeof canvas - 48 * 80);
    }
};

TEST_F(Scene4, FirstBeatWaitsForAMultipleOfFourAndClears) {
    for (int t = 1; t <= 2; ++t) {
        run_ticks(1);
        EXPECT_EQ(scene_beat, beat_marker_8192) << t;
    }
    run_ticks(1);
    EXPECT_EQ(ticks_done, scene_3_last_tick + 3);
    EXPECT_EQ(scene_beat, 1);
    EXPECT_TRUE(std::all_of(canvas, canvas + 4000, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(canvas[4000], 0x33);
    EXPECT_EQ(pen_x, 2);
    EXPECT_EQ(pen_y, 2);
    EXPECT_EQ(pen_blink, 3);
    EXPECT_EQ(effect_mode, 0);
}

TEST_F(Scene4, NoiseFramesDrawSixtyFourValuesAndShowTheCanvas) {
    run_to_beat(1);
    canvas[5] = 0x80;
    set_random_state(9);
    run_frame();  // a frame with no new tick
    EXPECT_EQ(random_state(), testing::state_after(9, 64));
    const std::vector<std::uint16_t> drawn = testing::draws_from(9, 64);
    std::uint8_t table[64];
    for (int k = 0; k < 64; ++k) table[k] = static_cast<std::uint8_t>(drawn[static_cast<std::size_t>(k)] & 0x11);
    EXPECT_EQ(text_memory[5].attribute, table[5] | 0x80);
    EXPECT_EQ(text_memory[70].attribute, table[6]);
}

TEST_F(Scene4, PenFirstShowsAtBeat52) {
    run_to_beat(51);
    EXPECT_FALSE(box_holds_glyph(2, 2, letter_pen));
    run_to_beat(52);
    EXPECT_TRUE(box_holds_glyph(2, 2, letter_pen));
}

TEST_F(Scene4, NewlineErasesOneBeatLateAndMovesBeforeTheNextLetter) {
    run_to_beat(100);
    EXPECT_TRUE(box_holds_glyph(18, 2, ']'));
    run_to_beat(101);
    EXPECT_TRUE(box_holds_glyph(22, 2, letter_pen));
    run_to_beat(102);
    EXPECT_TRUE(box_holds_glyph(22, 2, letter_blank));
    EXPECT_EQ(pen_x, 22);
    run_to_beat(103);
    EXPECT_TRUE(box_holds_glyph(2, 6, 'T'));
    EXPECT_TRUE(box_holds_glyph(6, 6, letter_pen));
}

TEST_F(Scene4, GraveCodeDrawsDotsAlone) {
    run_to_beat(108);  // letter 5 of "TaMa@`INTRO`" at column 22
    EXPECT_TRUE(box_holds_glyph(22, 6, letter_blank));
    EXPECT_EQ(canvas[5 * 80 + 22], 0x0F);
    EXPECT_EQ(canvas[5 * 80 + 24], 0x0F);
}

TEST_F(Scene4, FirstBlockScrollsAndDissolves) {
    struct Step {
        std::uint16_t beat;
        int row;
    };
    const Step steps[] = {{149, 0}, {150, 1}, {170, 21}, {191, 21}};
    for (const Step& s : steps) {
        run_to_beat(s.beat);
        EXPECT_EQ(overlay_row, s.row) << s.beat;
    }
    EXPECT_EQ(pen_y, 30);  // the increment 8 before INTEL@INSIDE
    EXPECT_TRUE(box_holds_glyph(2, 26, 'I'));
    EXPECT_TRUE(box_holds_glyph(2, 30, '^'));
    run_to_beat(207);
    for (int n = 0; n < 48 * 80; ++n) EXPECT_EQ(canvas[n], 0) << n;
}

TEST_F(Scene4, PatternBackgroundFromBeat205) {
    run_to_beat(204);
    EXPECT_EQ(effect_mode, 0);
    run_to_beat(205);
    EXPECT_EQ(effect_mode, 1);
    const std::uint32_t before = random_state();
    run_frame();  // a frame of the tile, no random values
    EXPECT_EQ(random_state(), before);
    TextCell shown[text_cells];
    std::copy(text_memory, text_memory + text_cells, shown);
    noise_pattern_screen();
    for (int k = 0; k < text_cells; ++k) ASSERT_EQ(shown[k].attribute, text_memory[k].attribute) << k;
}

TEST_F(Scene4, CreditsAndGreetingsWrap) {
    run_to_beat(210);
    EXPECT_EQ(overlay_row, 0);
    EXPECT_TRUE(box_holds_glyph(2, 2, 'K'));
    run_to_beat(234);
    EXPECT_TRUE(box_holds_glyph(2, 10, 'G'));
    run_to_beat(335);
    EXPECT_EQ(overlay_row, 12);
    run_to_beat(365);
    EXPECT_EQ(pen_x, 2 + 18 * 4);
    EXPECT_EQ(pen_y, 34);
    EXPECT_TRUE(box_holds_glyph(70, 34, 'O'));
    EXPECT_TRUE(box_holds_glyph(70, 30, 'A'));  // letter 113, next to last of the sixth row
    EXPECT_TRUE(box_holds_glyph(2, 34, 'J'));   // letter 115 opens the seventh
}

TEST_F(Scene4, EndsTheShowAtBeat383) {
    run_to_beat(382);
    EXPECT_EQ(scene_index, 4);
    run_pass_with_ticks(4 + 8);
    EXPECT_EQ(scene_index, scene_index_end);
    EXPECT_EQ(scene_beat, 385);  // the count goes on in the same call
    for (const TextCell& c : text_memory) {
        EXPECT_EQ(c.character, half_block);
        EXPECT_EQ(c.attribute, 0);
    }
}

}  // namespace
}  // namespace intro
