#include "scenes/scene_3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "core/random.h"
#include "core/scene_clock.h"
#include "effects/tunnel.h"
#include "platform/video.h"
#include "scene_driver.h"
#include "screen/canvas.h"
#include "writer/writer.h"

namespace intro {
namespace {

// --- one recorded run of the whole scene --------------------------------

struct BeatState {
    bool seen = false;
    std::uint8_t effect_mode, zoom, noise_mask, band_row_a, pen_x, pen_y;
};

// The scene runs once, one tick per call as on a fast machine, except for
// one 96-tick skip inside the shattering; every call's random draws are kept.
struct SceneRun {
    std::array<BeatState, 769> beats{};
    std::vector<std::uint8_t> map_before_grid, map_after_grid, map_at_400;
    std::vector<std::uint8_t> screen_at_196, screen_at_288, screen_at_383;  // character, attribute per cell
    std::vector<std::uint8_t> canvas_at_287;
    std::map<int, std::vector<int>> shatter_draws;  // beat after the call -> draws of the calls ending there
    std::uint16_t beat_after_skip = 0;
    std::uint8_t index_after_end = 0, mode_after_end = 0;
    std::uint16_t beat_after_end = 0;
    bool ticks_all_consumed = false;
};

int draws_between(std::uint32_t before, std::uint32_t after) {
    set_random_state(before);
    int n = 0;
    while (random_state() != after && n < 100000) {
        random15();
        ++n;
    }
    return n;
}

std::vector<std::uint8_t> screen() {
    std::vector<std::uint8_t> bytes;
    for (const TextCell& cell : text_memory) bytes.insert(bytes.end(), {cell.character, cell.attribute});
    return bytes;
}

void call_scene(SceneRun& run, std::uint16_t ticks) {
    timer_ticks.store(static_cast<std::uint16_t>(timer_ticks.load() + ticks));
    const std::uint32_t before = random_state();
    const bool shattering = effect_mode == 5;
    const std::uint16_t beat_before = scene_beat;
    run_scene_3();
    const std::uint32_t after = random_state();
    if (shattering) run.shatter_draws[scene_beat].push_back(draws_between(before, after));
    set_random_state(after);

    // The state each beat leaves, taken in the call that reaches it.
    const std::uint16_t b = scene_beat;
    if (b == beat_before) return;
    if (b <= 768) run.beats[b] = {true, effect_mode, fx_params[1], fx_params[3], band_row_a, pen_x, pen_y};
    const auto map = [] { return std::vector<std::uint8_t>(height_map, height_map + 65 * 64 + 64); };
    if (b == 196) run.screen_at_196 = screen();
    if (b == 287) run.canvas_at_287.assign(canvas, canvas + 26 * 80);
    if (b == 288) run.screen_at_288 = screen();
    if (b == 383) {
        run.screen_at_383 = screen();
        // A texture the grid's zeros show up in, whatever the stored map holds.
        std::fill(height_map, height_map + 8192, std::uint8_t{0x5A});
        run.map_before_grid = map();
    }
    if (b == 400) run.map_at_400 = map();
    if (b == 448) run.map_after_grid = map();
}

const SceneRun& recorded_run() {
    static const SceneRun run = [] {
        SceneRun r;
        // As scene 2 leaves it: its last beat on the tick just consumed.
        enter_scene(3);
        band_split = 80;

        // Up to the call that reaches beat 601, then a skip of 24 beats.
        while (scene_beat == beat_marker_4096 || scene_beat < 601) call_scene(r, 1);
        call_scene(r, 96);
        r.beat_after_skip = scene_beat;
        while (scene_beat < 767) call_scene(r, 1);
        text_memory[999].character = 'x';  // for the last beat's half blocks to replace
        call_scene(r, 8);                  // beat 768 and two more beats' worth of ticks
        r.index_after_end = scene_index;
        r.mode_after_end = effect_mode;
        r.beat_after_end = scene_beat;
        r.ticks_all_consumed = ticks_done == timer_ticks.load();
        return r;
    }();
    return run;
}

const BeatState& at(std::size_t beat) {
    const BeatState& s = recorded_run().beats[beat];
    EXPECT_TRUE(s.seen) << "beat " << beat << " not recorded";
    return s;
}

TEST(Scene3Timeline, ZoomFollowsTheModeBits) {
    struct Case {
        std::size_t beat;
        int zoom;
    };
    for (const Case c : {Case{384, 16}, Case{463, 16}, Case{465, 20}, Case{468, 32}, Case{472, 32}, Case{476, 24},
                         Case{480, 16}, Case{527, 16}, Case{532, 8}, Case{551, 8}, Case{558, 32}, Case{559, 32}})
        EXPECT_EQ(at(c.beat).zoom, c.zoom) << "beat " << c.beat;
}

TEST(Scene3Timeline, ModesAndNoiseMasksChangeOnTheirBeats) {
    struct Case {
        std::size_t beat;
        int mode, mask;
    };
    for (const Case c :
         {Case{1, 0, -1},     Case{32, 1, 0x11},  Case{195, 1, 0x11}, Case{196, 1, 0},    Case{212, 0, 0},
          Case{236, 2, 0xCC}, Case{255, 2, 0xCC}, Case{256, 2, 0x44}, Case{272, 2, 0},    Case{287, 0, 0},
          Case{383, 0, 0},    Case{384, 3, 0},    Case{464, 0x13, 0}, Case{472, 0x23, 0}, Case{480, 4, 0},
          Case{528, 0x24, 0}, Case{552, 0x14, 0}, Case{560, 0, 0},    Case{576, 5, 0},    Case{672, 2, 0xAB},
          Case{688, 2, 0x11}, Case{712, 2, 0},    Case{767, 2, 0}}) {
        EXPECT_EQ(at(c.beat).effect_mode, c.mode) << "beat " << c.beat;
        if (c.mask >= 0) {
            EXPECT_EQ(at(c.beat).noise_mask, c.mask) << "beat " << c.beat;
        }
    }
}

TEST(Scene3Timeline, TheBandStepsDownFourRowsAroundEachNewLine) {
    struct Case {
        std::size_t beat;
        int row;
    };
    for (const Case c : {Case{70, 0}, Case{71, 1}, Case{74, 4}, Case{90, 4}, Case{94, 8}, Case{114, 12}, Case{150, 12},
                         Case{154, 16}, Case{170, 16}, Case{174, 20}, Case{195, 20}})
        EXPECT_EQ(at(c.beat).band_row_a, c.row) << "beat " << c.beat;
}

TEST(Scene3Timeline, PenMovesOnItsMoveBeats) {
    struct Case {
        std::size_t beat;
        int x, y;
    };
    // First dialogue from (2, 1), then the boxes' centred lines.
    for (const Case c : {Case{47, 2, 1}, Case{67, 2, 5}, Case{83, 2, 9}, Case{103, 2, 13}, Case{127, 2, 17},
                         Case{165, 6, 21}, Case{236, 32, 6}, Case{262, 40, 12}, Case{266, 28, 18}, Case{672, 32, 6},
                         Case{680, 40, 10}, Case{684, 30, 14}, Case{693, 34, 18}})
        EXPECT_EQ((std::array{int(at(c.beat).pen_x), int(at(c.beat).pen_y)}), (std::array{c.x, c.y}))
            << "beat " << c.beat;
}

TEST(Scene3Timeline, BeatOneNinetySixClearsRowThreeColumnSixteenToRowFiveColumnFiftyFive) {
    const auto& s = recorded_run().screen_at_196;
    ASSERT_EQ(s.size(), 4000u);
    for (std::size_t n = 512; n <= 911; ++n) EXPECT_EQ(s[n], 0) << "byte " << n;
}

TEST(Scene3Timeline, TheGridIsDrawnIntoTheTextureOneRowABeat) {
    const SceneRun& run = recorded_run();
    ASSERT_EQ(run.map_before_grid.size(), 65u * 64 + 64);
    for (std::size_t r = 0; r <= 65; ++r) {
        for (std::size_t c = 0; c < 64; ++c) {
            const std::size_t n = r * 64 + c;
            const bool line = r <= 64 && (r % 8 == 0 || c % 8 == 0);
            const std::uint8_t before = run.map_before_grid[n];
            EXPECT_EQ(run.map_after_grid[n], line ? 0 : before) << "row " << r << " column " << c;
            // By beat 400 rows 0 to 16 are done.
            EXPECT_EQ(run.map_at_400[n], line && r <= 16 ? 0 : before) << "beat 400, row " << r << " column " << c;
        }
    }
}

TEST(Scene3Timeline, BoxIsCompleteAtBeatTwoEightySevenAndStaysOnScreenUntilTheGlobe) {
    const SceneRun& run = recorded_run();
    const auto& box = run.canvas_at_287;
    ASSERT_EQ(box.size(), 26u * 80);
    for (std::size_t c = 16; c <= 66; ++c) EXPECT_EQ(box[3 * 80 + c], 0xEF) << "top line, column " << c;
    for (std::size_t c = 14; c <= 64; ++c) EXPECT_EQ(box[22 * 80 + c], 0xFE) << "bottom line, column " << c;
    for (const std::size_t r : {0u, 12u, 25u}) {
        EXPECT_EQ(box[r * 80 + 65], 0xFF) << "row " << r;
        EXPECT_EQ(box[r * 80 + 15], 0xFF) << "row " << r;
    }
    // Nothing is drawn between beats 287 and 383.
    EXPECT_TRUE(run.screen_at_288 == run.screen_at_383);
}

TEST(Scene3Timeline, ModeFiveShattersOnceAfterEachBeatAndOnceForASkip) {
    const SceneRun& run = recorded_run();
    EXPECT_EQ(run.beat_after_skip, 601 + 24);
    int shatters = 0;
    for (const auto& [beat, calls] : run.shatter_draws) {
        for (const int draws : calls) ASSERT_TRUE(draws == 0 || draws == 515) << "beat " << beat << ": " << draws;
        const auto count = std::count(calls.begin(), calls.end(), 515);
        shatters += static_cast<int>(count);
        // The frame after beat 601 was drawn in the call that skipped to 625,
        // which shows its own beat's shatter on the next call.
        const int expected = beat == 601 ? 0 : beat == 625 ? 2 : beat < 672 ? 1 : 0;
        EXPECT_EQ(count, expected) << "beat " << beat;
    }
    EXPECT_EQ(run.shatter_draws.begin()->first, 576);
    // Beats 576 to 671 each ask for one shatter; the 24 beats of the skip share one.
    EXPECT_EQ(shatters, 96 - 23);
}

TEST(Scene3Timeline, EndsOnBeatSevenSixtyEightAndParksTheBeat) {
    const SceneRun& run = recorded_run();
    EXPECT_EQ(run.index_after_end, 4);
    EXPECT_EQ(run.mode_after_end, 0);
    EXPECT_EQ(run.beat_after_end, beat_marker_8192);
    EXPECT_TRUE(run.ticks_all_consumed);
    for (const TextCell& cell : text_memory) ASSERT_EQ(cell.character, half_block);
}

}  // namespace
}  // namespace intro
