#include "scenes/scene_1.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/random.h"
#include "core/scene_clock.h"
#include "effects/landscape.h"
#include "effects/points.h"
#include "platform/video.h"
#include "scene_driver.h"
#include "screen/canvas.h"
#include "writer/writer.h"

namespace intro {
namespace {

// Scene 0 leaves the overlay window lower; beat 1 takes it back to row 0.
class Scene1 : public SceneTest<1> {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        overlay_row = 7;
    }
};

TEST_F(Scene1, NothingIsDrawnBeforeBeatOneWhichStartsTheNoise) {
    text_memory[100].attribute = 0x5A;
    canvas[3999] = 0x77;
    run_ticks(3);
    EXPECT_EQ(scene_beat, beat_marker_4096);
    EXPECT_EQ(text_memory[100].attribute, 0x5A);
    run_ticks(1);
    EXPECT_EQ(scene_beat, 1);
    EXPECT_EQ(effect_mode, 1);
    EXPECT_EQ(overlay_row, 0);
    EXPECT_EQ(canvas[3999], 0);
}

TEST_F(Scene1, AngleAndPositionAdvancePerTick) {
    run_ticks(8);  // four odd ticks
    EXPECT_EQ(fx_params[0], 8);
    EXPECT_EQ(fx_params[1], 4);
}

TEST_F(Scene1, StatusLineShowsTheTextThenRandomCharactersThenIsCleared) {
    run_to_beat(56);
    EXPECT_EQ(effect_mode, 3);
    EXPECT_EQ(text_memory[24 * 80 + 30].character, 'p');
    EXPECT_EQ(text_memory[24 * 80 + 30].attribute, 0x4F);
    // Mode 3 draws nothing per frame: the screen stays as the beat left it.
    text_memory[5 * 80 + 5].attribute = 0x5A;
    run_ticks(4);
    EXPECT_EQ(text_memory[5 * 80 + 5].attribute, 0x5A);

    run_to_beat(272);
    EXPECT_EQ(text_memory[24 * 80 + 30].character, 'p');
    // Between beats nothing draws random values; beat 273 takes 78 for the row.
    const std::uint32_t before_273 = random_state();
    run_to_beat(273);
    const std::uint32_t after_273 = random_state();
    set_random_state(before_273);
    for (int c = 1; c <= 78; ++c) {
        ASSERT_EQ(text_memory[24 * 80 + c].character, random15() & 0xFF) << c;
        ASSERT_EQ(text_memory[24 * 80 + c].attribute, 0x4F) << c;
    }
    EXPECT_EQ(random_state(), after_273);
    run_to_beat(288);
    for (int c = 1; c <= 78; ++c) ASSERT_EQ(text_memory[24 * 80 + c].character, 0) << c;
    EXPECT_EQ(text_memory[24 * 80 + 0].character, half_block);
    EXPECT_EQ(text_memory[24 * 80 + 79].character, half_block);
}

TEST_F(Scene1, ThePointObjectClimbsDriftsAndZooms) {
    run_to_beat(288);
    EXPECT_EQ(effect_mode, 4);
    EXPECT_EQ(pen_x, 25);
    EXPECT_EQ(pen_y, 45);
    EXPECT_EQ(point_scale[31], 62);  // step 512
    run_to_beat(289);
    EXPECT_EQ(pen_x, 26);
    EXPECT_EQ(pen_y, 43);
    EXPECT_EQ(point_scale[31], 31 * 520 / 256);
    run_to_beat(304);
    EXPECT_EQ(pen_y, 13);
    run_to_beat(305);
    EXPECT_EQ(pen_y, 13);
    run_to_beat(335);
    EXPECT_EQ(point_scale[31], 31 * 888 / 256);
    run_to_beat(336);  // neither zoom row covers it: still 888
    EXPECT_EQ(point_scale[31], 31 * 888 / 256);
    run_to_beat(337);
    EXPECT_EQ(point_scale[31], 31 * 880 / 256);
    run_to_beat(383);
    EXPECT_EQ(pen_x, 73);
    EXPECT_EQ(point_scale[31], 31 * 144 / 256);
    run_to_beat(384);
    EXPECT_EQ(effect_mode, 6);
}

TEST_F(Scene1, TheLastFlightLeavesThroughTheTopRight) {
    run_to_beat(480);
    EXPECT_EQ(effect_mode, 7);
    EXPECT_EQ(pen_x, 0);
    EXPECT_EQ(pen_y, 20);
    EXPECT_EQ(point_scale[31], 31 * 768 / 256);
    // Mode 7: 2 more per tick on top of 1 per odd tick.
    const std::uint8_t pos = fx_params[1];
    run_ticks(4);
    EXPECT_EQ(static_cast<std::uint8_t>(fx_params[1] - pos), 10);
    run_to_beat(575);
    EXPECT_EQ(pen_x, 96);
    EXPECT_EQ(pen_y, 253);          // 23 rises from 20 pass below 0
    EXPECT_EQ(point_scale[31], 0);  // step 8
    EXPECT_EQ(point_scale[1], 0);
}

TEST_F(Scene1, EndsAtBeat576AndConsumesThePendingTicksWithoutBeats) {
    run_to_beat(575);
    const auto last_beat_tick = static_cast<std::uint16_t>(ticks_done + 4);
    run_pass_with_ticks(4 + 9);
    EXPECT_EQ(ticks_done, last_beat_tick + 9);
    EXPECT_EQ(scene_beat, beat_marker_8192);
    EXPECT_EQ(scene_index, 2);
    EXPECT_EQ(effect_mode, 3);
}

TEST_F(Scene1, ASkipRunsEveryBeatInOrderWithinOneCall) {
    run_to_beat(280);
    const std::uint8_t angle = fx_params[0];
    run_pass_with_ticks(ticks_per_skip);
    EXPECT_EQ(scene_beat, 304);
    EXPECT_EQ(static_cast<std::uint8_t>(fx_params[0] - angle), 96);
    EXPECT_EQ(pen_y, 13);
    EXPECT_EQ(pen_x, 25 + 8);  // odd beats 289 ... 303
    EXPECT_EQ(point_scale[31], 31 * (512 + 8 * 16) / 256);
    for (int c = 1; c <= 78; ++c) ASSERT_EQ(text_memory[24 * 80 + c].character, 0) << c;
}

TEST_F(Scene1, TheLandscapeIsOnlyRedrawnWhenThePositionMoved) {
    run_to_beat(384);
    run_ticks(4);
    // Mode 6 presents only on frames with a new position.
    const std::uint8_t pos = fx_params[1];
    canvas[0] = 0x44;
    land_last_pos = pos;
    run_frame();  // no tick: same position, nothing drawn
    EXPECT_EQ(canvas[0], 0x44);
    EXPECT_EQ(text_memory[0].attribute & 0x0F, 0x01);  // sky from the last frame
    land_last_pos = static_cast<std::uint8_t>(pos + 1);
    run_frame();
    EXPECT_EQ(canvas[0], 0x11);
}

}  // namespace
}  // namespace intro
