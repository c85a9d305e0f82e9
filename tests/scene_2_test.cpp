#include "scenes/scene_2.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/scene_clock.h"
#include "effects/points.h"
#include "platform/video.h"
#include "scene_driver.h"
#include "screen/canvas.h"
#include "writer/writer.h"

namespace intro {
namespace {

// Scene 1 leaves the point scale at step 8, still in force when the first
// object is drawn.
class Scene2 : public SceneTest<2> {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        set_point_scale(8);
    }
};

TEST_F(Scene2, FirstFrameShowsTheTopCanvasRowsAsTheyStand) {
    for (int i = 0; i < 4800; ++i) canvas[i] = static_cast<std::uint8_t>(i * 7 + 3);
    run_frame();  // no tick pending: the frame only
    for (int t = 0; t < 4; ++t)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(text_memory[t * 80 + x].attribute, canvas[t * 80 + x]) << t << ", " << x;
    EXPECT_EQ(text_memory[4 * 80].attribute, 0x00);
    EXPECT_EQ(scene_beat, beat_marker_8192);
    run_ticks(4);
    EXPECT_EQ(scene_beat, 1);
    EXPECT_EQ(effect_mode, 0);
}

TEST_F(Scene2, TheBandSlidesOneColumnPerTick) {
    run_to_beat(32);
    EXPECT_EQ(fx_params[3], 0xFF);
    EXPECT_EQ(fx_params[4], 0x11);
    EXPECT_EQ(band_row_b, 5);
    EXPECT_EQ(pen_x, 2);
    EXPECT_EQ(pen_y, 6);
    run_to_beat(48);
    EXPECT_EQ(effect_mode, 3);
    EXPECT_EQ(band_split, 0);
    run_to_beat(67);
    EXPECT_EQ(band_split, 76);
    run_to_beat(68);
    EXPECT_EQ(band_split, 80);
    run_ticks(8);
    EXPECT_EQ(band_split, 80);
    run_to_beat(96);
    EXPECT_EQ(effect_mode, 2);
    run_to_beat(116);
    EXPECT_EQ(band_split, 0);
    run_to_beat(144);
    EXPECT_EQ(band_row_b, 9);
    run_to_beat(182);
    EXPECT_EQ(band_row_b, 13);
    run_to_beat(203);
    EXPECT_EQ(band_row_b, 17);
}

TEST_F(Scene2, TheLinesEndWhereThePenStops) {
    run_to_beat(61);  // 14 letters from column 2
    EXPECT_EQ(pen_x, 58);
    EXPECT_EQ(pen_y, 6);
    run_to_beat(155);  // the newline after "SORI MUTTA"
    EXPECT_EQ(pen_x, 2);
    EXPECT_EQ(pen_y, 14);
    run_to_beat(188);  // 13 letters, the last the text's zero byte
    EXPECT_EQ(pen_x, 54);
    EXPECT_EQ(pen_y, 18);
    // The zero byte drew the blank glyph at column 50 over the pen.
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(canvas[80 * (18 + r) + 50 + j], 0) << r << ", " << j;
}

TEST_F(Scene2, Beat232ClearsCellsFromRowThreeColumnSixteenToRowFiveColumnFiftyFive) {
    run_to_beat(231);
    for (TextCell& cell : text_memory) cell = {0xDB, 0x1E};
    run_to_beat(232);
    for (int k = 0; k < 2000; ++k) {
        const bool cleared = k >= 256 && k <= 455;
        ASSERT_EQ(text_memory[k].character, cleared ? 0 : 0xDB) << k;
        // The band's frames rewrite the attributes of text rows 0 to 3.
        if (cleared || k >= 320) {
            ASSERT_EQ(text_memory[k].attribute, cleared ? 0 : 0x1E) << k;
        }
    }
}

TEST_F(Scene2, TheRegionSlidesDownTwentyThreeTimes) {
    run_to_beat(232);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) text_memory[r * 80 + c] = {static_cast<std::uint8_t>(r), 0x07};
    run_to_beat(255);
    // Old row 6 fills rows 6 ... 21; row 22 is blank.
    for (int r = 6; r <= 21; ++r) EXPECT_EQ(text_memory[r * 80 + 10].character, 6) << r;
    EXPECT_EQ(text_memory[22 * 80 + 10].character, 0);
    EXPECT_EQ(text_memory[22 * 80 + 10].attribute, 0);
    EXPECT_EQ(text_memory[22 * 80 + 22].character, 22);
    run_to_beat(256);
    EXPECT_EQ(text_memory[21 * 80 + 10].character, 6);
}

TEST_F(Scene2, DriftSpeedsStepOnTheirBeats) {
    run_to_beat(256);
    EXPECT_EQ(fx_params[0], 0);
    EXPECT_EQ(drift_u_speed, 1);
    EXPECT_EQ(drift_v_speed, 8);
    run_to_beat(287);
    EXPECT_EQ(effect_mode, 4);
    EXPECT_EQ(text_memory[0].character, half_block);
    struct Step {
        std::uint16_t beat;
        std::int8_t u, v;
    };
    const Step steps[] = {{288, 2, 8}, {319, 2, 8}, {320, 3, 8}, {336, 3, 7}, {352, 4, 7},
                          {400, 5, 6}, {464, 7, 5}, {480, 8, 5}, {528, 8, 4}, {575, 8, 4}};
    for (const Step& s : steps) {
        run_to_beat(s.beat);
        EXPECT_EQ(drift_u_speed, s.u) << s.beat;
        EXPECT_EQ(drift_v_speed, s.v) << s.beat;
    }
}

TEST_F(Scene2, TheFirstObjectSpinsBackwardsFromASingleDot) {
    run_to_beat(432);
    EXPECT_EQ(effect_mode, 5);
    const std::uint8_t angle = fx_params[2];
    run_ticks(1);  // one frame with the scale scene 1 left: every point on the centre
    int lit = 0;
    for (int i = 0; i < 2000; ++i) lit += canvas[i] != 0;
    EXPECT_EQ(lit, 1);
    EXPECT_NE(canvas[80 * 12 + 40] & 0xF0, 0);  // pixel row 25 is the lower half of text row 12
    run_ticks(3);
    EXPECT_EQ(scene_beat, 433);
    EXPECT_EQ(static_cast<std::uint8_t>(angle - fx_params[2]), 20);
    EXPECT_EQ(point_scale[31], 31 * 1008 / 256);
    run_to_beat(496);
    EXPECT_EQ(effect_mode, 4);
    EXPECT_EQ(overlay_enable, 0);
    run_to_beat(512);
    EXPECT_EQ(effect_mode, 6);
    EXPECT_EQ(point_scale[31], 31 * 256 / 256);
    run_to_beat(575);
    EXPECT_EQ(point_scale[31], 31 * 760 / 256);
}

TEST_F(Scene2, EndsAtBeat576AndKeepsTurningThroughThePendingTicks) {
    run_to_beat(575);
    const std::uint8_t angle = fx_params[2];
    run_pass_with_ticks(4 + 9);
    EXPECT_EQ(scene_beat, beat_marker_4096);
    EXPECT_EQ(scene_index, 3);
    EXPECT_EQ(effect_mode, 6);
    EXPECT_EQ(static_cast<std::uint8_t>(fx_params[2] - angle), 26);
}

}  // namespace
}  // namespace intro
