#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/configuration.h"
#include "core/scene_clock.h"
#include "core/timer.h"
#include "music/player.h"
#include "platform/pc/machine.h"
#include "platform/ports.h"
#include "program/entry.h"
#include "scenes/scene_0.h"
#include "scenes/scene_1.h"
#include "scenes/scene_2.h"
#include "scenes/scene_4.h"

namespace intro {
namespace {

struct DriftCase {
    std::int8_t frac, speed;
    std::int8_t frac_after;
    int carry;  // change of the offset
};

class DriftStep : public ::testing::TestWithParam<DriftCase> {};

// Carries happen only beyond +-8, never at exactly 8.
TEST_P(DriftStep, CarriesOnlyPastEight) {
    const DriftCase c = GetParam();
    fx_params[0] = 100;
    fx_params[1] = 200;
    drift_u_frac = c.frac;
    drift_u_speed = c.speed;
    drift_v_frac = c.frac;
    drift_v_speed = c.speed;
    drift_step();
    EXPECT_EQ(drift_u_frac, c.frac_after);
    EXPECT_EQ(drift_v_frac, c.frac_after);
    EXPECT_EQ(fx_params[0], static_cast<std::uint8_t>(100 + c.carry));
    EXPECT_EQ(fx_params[1], static_cast<std::uint8_t>(200 + c.carry));
}

INSTANTIATE_TEST_SUITE_P(Limits, DriftStep,
                         ::testing::Values(DriftCase{0, 8, 8, 0}, DriftCase{8, 8, 8, 1}, DriftCase{6, 3, 1, 1},
                                           DriftCase{5, 3, 8, 0}, DriftCase{0, -8, -8, 0}, DriftCase{-8, -1, -1, -1},
                                           DriftCase{-3, -5, -8, 0}));

TEST(DriftStep, StartingSpeedsMoveUEveryCallAndVThreeInEight) {
    fx_params[0] = fx_params[1] = 0;
    drift_u_frac = drift_v_frac = 0;
    drift_u_speed = 8;
    drift_v_speed = 3;
    drift_step();
    EXPECT_EQ(fx_params[0], 0);
    for (int i = 0; i < 8; ++i) drift_step();
    EXPECT_EQ(fx_params[0], 8);
    EXPECT_EQ(fx_params[1], 3);
}

class TimerInterrupt : public ::testing::Test {
protected:
    void SetUp() override {
        host::reset_machine();
        timer_ticks.store(0);
        frame_flag.store(0x80);
        music_order_pos = music_pattern = music_row = music_substep = 0;
        hook_timer();
        set_timer_rate(show_timer_rate);
    }
    void TearDown() override {
        set_timer_rate(standard_timer_rate);
        unhook_timer();
        sound_choice = 0;
        host::reset_machine();
    }
};

TEST_F(TimerInterrupt, CountsReleasesFramesAndChainsEveryFourthTick) {
    sound_choice = 0;
    std::vector<std::uint64_t> bios_after;
    for (int tick = 1; tick <= 12; ++tick) {
        frame_flag.fetch_or(frame_drawn_bit);
        ASSERT_TRUE(host::raise_timer_interrupt());
        EXPECT_EQ(frame_flag.load() & frame_drawn_bit, 0) << "tick " << tick;
        bios_after.push_back(host::bios_clock_ticks());
    }
    EXPECT_EQ(timer_ticks.load(), 12);
    EXPECT_EQ(bios_after, (std::vector<std::uint64_t>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3}));
    EXPECT_EQ(host::end_of_interrupt_count(), 12u);  // every tick acknowledged, by one of the two
    EXPECT_EQ(music_substep, 0);                     // music off: the player never ran
}

TEST_F(TimerInterrupt, PlayerRunsOnOddTicksWithMusicOn) {
    sound_choice = 1;
    std::vector<int> substeps;
    for (int tick = 1; tick <= 6; ++tick) {
        ASSERT_TRUE(host::raise_timer_interrupt());
        substeps.push_back(music_substep);
    }
    // Calls on ticks 1, 3, 5: each moves the sub-step on.
    EXPECT_EQ(substeps, (std::vector<int>{1, 1, 2, 2, 0, 0}));
}

TEST_F(TimerInterrupt, SkipAddedByTheMainProgramIsNeverLost) {
    sound_choice = 0;
    std::atomic<bool> done{false};
    std::thread ticker([&] {
        for (int i = 0; i < 2000; ++i) host::raise_timer_interrupt();
        done = true;
    });
    for (int i = 0; i < 100; ++i) timer_ticks.fetch_add(ticks_per_skip);
    ticker.join();
    EXPECT_EQ(timer_ticks.load(), static_cast<std::uint16_t>(2000 + 100 * 96));
}

TEST(TimerRate, ProgramsChannelZeroAsASquareWave) {
    host::reset_machine();
    static std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
    writes.clear();
    host::set_port_observer([](bool is_write, std::uint16_t port, std::uint8_t value) {
        if (is_write) writes.emplace_back(port, value);
    });
    set_timer_rate(64);
    EXPECT_EQ(host::timer_divisor(), 16384u);
    set_timer_rate(0);
    EXPECT_EQ(host::timer_divisor(), 65536u);
    using W = std::pair<std::uint16_t, std::uint8_t>;
    EXPECT_EQ(writes, (std::vector<W>{{0x43, 0x36}, {0x40, 0x00}, {0x40, 64}, {0x43, 0x36}, {0x40, 0x00}, {0x40, 0}}));
    host::reset_machine();
}

TEST(TimerHook, UnhookPutsTheOldHandlerBack) {
    host::reset_machine();
    const InterruptHandler before = get_vector(8);
    hook_timer();
    EXPECT_EQ(get_vector(8), &timer_isr);
    EXPECT_EQ(old_timer_handler, before);
    unhook_timer();
    EXPECT_EQ(get_vector(8), before);
}

// The scene clock, driven by setting timer_ticks as the interrupt and the
// skip key would.
class SceneClock : public ::testing::Test {
protected:
    void SetUp() override {
        timer_ticks.store(0);
        ticks_done = 0;
        scene_beat = 0;
        scene_index = 0;
        effect_mode = 0;
    }
};

// A skip adds its 96 ticks only while fewer than 16384 are pending: counted
// from ticks_done, across a wrap of the count too.
TEST_F(SceneClock, ASkipAddsItsTicksOnlyWhileFewerThan16384ArePending) {
    struct Case {
        std::uint16_t done, pending;
        bool skips;
    };
    for (const Case& c :
         {Case{0, 0, true}, Case{100, 1, true}, Case{0, 16287, true}, Case{0, 16383, true}, Case{0, 16384, false},
          Case{5, 16400, false}, Case{65500, 16383, true}, Case{65500, 16384, false}}) {
        ticks_done = c.done;
        timer_ticks.store(static_cast<std::uint16_t>(c.done + c.pending));
        skip_ahead();
        EXPECT_EQ(ticks_pending(), c.pending + (c.skips ? ticks_per_skip : 0)) << c.done << " + " << c.pending;
    }
}

TEST_F(SceneClock, FirstCallBeforeAnyTickConsumesNothing) {
    run_scene_0();
    EXPECT_EQ(ticks_done, 0);
    EXPECT_EQ(scene_beat, 0);
}

TEST_F(SceneClock, CatchesUpOnEveryTickAFrameTookAndBeatsOnTicksOneModFour) {
    timer_ticks.store(9);
    run_scene_0();
    EXPECT_EQ(ticks_done, 9);
    EXPECT_EQ(scene_beat, 3);  // ticks 1, 5, 9
    timer_ticks.store(12);
    run_scene_0();
    EXPECT_EQ(scene_beat, 3);
}

TEST_F(SceneClock, CatchesUpAcrossAWrapOfTheCount) {
    // Skips may carry timer_ticks past 65535 while ticks_done is still below.
    ticks_done = 65532;
    scene_beat = 100;
    timer_ticks.store(3);
    run_scene_0();
    EXPECT_EQ(ticks_done, 3);
    EXPECT_EQ(scene_beat, 102);  // counts 65533 and 1: the beat phase goes on across the wrap
}

TEST_F(SceneClock, SkipAcrossSceneZerosEndDiscardsTheRestAndSceneOneStartsAtBeatOne) {
    // Beat 566 falls on tick 2261; a skip there plays beats 567 ... 576 and parks.
    ticks_done = 2261;
    scene_beat = 566;
    timer_ticks.store(2261 + ticks_per_skip);
    run_scene_0();
    EXPECT_EQ(scene_index, 1);
    EXPECT_EQ(scene_beat, beat_marker_4096);
    EXPECT_EQ(ticks_done, 2261 + ticks_per_skip);
    timer_ticks.store(2358);
    run_scene_1();
    EXPECT_EQ(scene_beat, beat_marker_4096);  // tick 2358 is no beat: the marker stays
    timer_ticks.store(2361);
    run_scene_1();
    EXPECT_EQ(scene_beat, 1);
}

TEST_F(SceneClock, SceneOneParksOnItsMarkerAndSceneTwoClearsIt) {
    scene_index = 1;
    ticks_done = 4601;
    scene_beat = 575;
    timer_ticks.store(4605 + 8);
    run_scene_1();
    EXPECT_EQ(scene_index, 2);
    EXPECT_EQ(scene_beat, beat_marker_8192);
    EXPECT_EQ(effect_mode, 3);
    timer_ticks.store(4617);
    run_scene_2();
    EXPECT_EQ(scene_beat, 1);
}

TEST_F(SceneClock, SceneFourBeatsOnMultiplesOfFourAndEndsAt383) {
    scene_index = 4;
    scene_beat = beat_marker_8192;
    ticks_done = 9981;
    timer_ticks.store(9983);
    run_scene_4();
    EXPECT_EQ(scene_beat, beat_marker_8192);
    timer_ticks.store(9984);
    run_scene_4();
    EXPECT_EQ(scene_beat, 1);
    timer_ticks.store(9984 + 382 * 4);
    run_scene_4();
    EXPECT_EQ(scene_beat, 383);
    EXPECT_EQ(scene_index, scene_index_end);
}

// The clock rows on their own, with a timeline and per-tick steps that only
// record what they are shown.
std::vector<std::uint16_t> beats_seen, beat_ticks;
std::vector<std::uint16_t> ticks_seen;
void record_beat(std::uint16_t beat) {
    EXPECT_EQ(beat, scene_beat);
    beats_seen.push_back(beat);
    beat_ticks.push_back(ticks_done);
}
void record_tick() { ticks_seen.push_back(ticks_done); }

// How each scene starts when nothing is skipped: the tick of the previous
// scene's last beat and the marker it parked on.
struct RowCase {
    int scene;
    std::uint16_t start_tick, start_beat;
    int first_beat_after;                 // ticks from the start to beat 1
    std::uint16_t end_beat, parked_beat;  // parked: scene_beat after a skip across the end
    std::uint8_t next_scene;
    bool beats_on_the_marker;   // its timeline still runs after the end
    std::uint16_t capped_beat;  // scene_beat however far past the end the ticks go
};

const RowCase row_cases[] = {
    {0, 0, 0, 1, 576, beat_marker_4096, 1, false, beat_marker_4096},
    {1, 2301, beat_marker_4096, 4, 576, beat_marker_8192, 2, false, beat_marker_8192},
    {2, 4605, beat_marker_8192, 4, 576, beat_marker_4096, 3, true, beat_marker_4096},
    {3, 6909, beat_marker_4096, 4, 768, beat_marker_8192, 4, true, beat_marker_8192},
    // The last scene parks on nothing: its count goes on up to 576.
    {4, 9981, beat_marker_8192, 3, 383, 383 + 14, scene_index_end, true, 576},
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << "scene " << c.scene; }

class SceneClockRow : public ::testing::TestWithParam<RowCase> {
protected:
    void SetUp() override {
        beats_seen.clear();
        beat_ticks.clear();
        ticks_seen.clear();
        const RowCase& c = GetParam();
        timer_ticks.store(c.start_tick);
        ticks_done = c.start_tick;
        scene_beat = c.start_beat;
        scene_index = static_cast<std::uint8_t>(c.scene);
        fx_params[2] = 0;
    }
    static void catch_up_by(int ticks) {
        timer_ticks.store(static_cast<std::uint16_t>(timer_ticks.load() + ticks));
        catch_up(scene_clocks[GetParam().scene], record_tick, record_beat);
    }
};

TEST_P(SceneClockRow, CountsFromOneOnItsOwnPhaseWithStepsOnEveryTick) {
    const RowCase& c = GetParam();
    catch_up_by(12);
    EXPECT_EQ(beats_seen, (std::vector<std::uint16_t>{1, 2, 3}));
    std::vector<std::uint16_t> every_tick;
    for (int t = 1; t <= 12; ++t) every_tick.push_back(static_cast<std::uint16_t>(c.start_tick + t));
    EXPECT_EQ(ticks_seen, every_tick);
    // Scene 4 beats on multiples of 4, three ticks after scene 3's last beat.
    const auto tick = [&](int n) { return static_cast<std::uint16_t>(c.start_tick + c.first_beat_after + n); };
    EXPECT_EQ(beat_ticks, (std::vector<std::uint16_t>{tick(0), tick(4), tick(8)}));
    EXPECT_EQ(scene_index, c.scene);
}

TEST_P(SceneClockRow, ASkipAcrossTheEndPlaysTheLastBeatsAndStaysInTheScene) {
    const RowCase& c = GetParam();
    // Ten beats before the end, on the tick of that beat.
    scene_beat = static_cast<std::uint16_t>(c.end_beat - 10);
    while ((ticks_done & 3) != (c.scene == 4 ? 0 : 1)) ++ticks_done;
    timer_ticks.store(ticks_done);
    catch_up_by(ticks_per_skip);
    std::vector<std::uint16_t> expected;
    for (int b = c.end_beat - 9; b <= c.end_beat; ++b) expected.push_back(static_cast<std::uint16_t>(b));
    // The other 14 beats' worth: scenes 2 and 3 still run their timelines on
    // the marker, scene 4 goes on counting, scenes 0 and 1 do no beat work.
    for (int k = 1; k <= 14 && c.beats_on_the_marker; ++k)
        expected.push_back(c.scene == 4 ? static_cast<std::uint16_t>(c.end_beat + k) : c.parked_beat);
    EXPECT_EQ(beats_seen, expected);
    EXPECT_EQ(ticks_seen.size(), std::size_t{ticks_per_skip});
    EXPECT_EQ(ticks_done, timer_ticks.load());
    EXPECT_EQ(scene_beat, c.parked_beat);
    EXPECT_EQ(scene_index, c.next_scene);
}

// A thousand beats' worth of ticks past the end, all in the call that ends the
// scene: the count stops at its marker, or the last scene's at its cap.
TEST_P(SceneClockRow, TicksFarPastTheEndLeaveTheCountAtItsCap) {
    const RowCase& c = GetParam();
    scene_beat = static_cast<std::uint16_t>(c.end_beat - 1);
    while ((ticks_done & 3) != (c.scene == 4 ? 0 : 1)) ++ticks_done;
    timer_ticks.store(ticks_done);
    catch_up_by(4 * 1000);
    EXPECT_EQ(scene_beat, c.capped_beat);
    EXPECT_EQ(scene_index, c.next_scene);
    EXPECT_EQ(ticks_done, timer_ticks.load());
}

// Scenes 0 to 3: each hands over to the next.
class SceneHandOver : public SceneClockRow {};

TEST_P(SceneHandOver, TheNextSceneMasksTheMarkerOffAndStartsAtBeatOne) {
    const RowCase& c = GetParam();
    scene_beat = static_cast<std::uint16_t>(c.end_beat - 1);
    while ((ticks_done & 3) != 1) ++ticks_done;
    timer_ticks.store(ticks_done);
    catch_up_by(4 + 2);  // the end beat and two ticks more
    ASSERT_EQ(scene_index, c.next_scene);
    beats_seen.clear();
    // The next scene's first beat comes on its own phase.
    timer_ticks.store(static_cast<std::uint16_t>(timer_ticks.load() + 4));
    catch_up(scene_clocks[c.next_scene], record_tick, record_beat);
    EXPECT_EQ(beats_seen, (std::vector<std::uint16_t>{1}));
}

std::string scene_name(const ::testing::TestParamInfo<RowCase>& info) {
    return "Scene" + std::to_string(info.param.scene);
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneClockRow, ::testing::ValuesIn(row_cases), scene_name);
INSTANTIATE_TEST_SUITE_P(Scenes, SceneHandOver, ::testing::ValuesIn(std::begin(row_cases), std::begin(row_cases) + 4),
                         scene_name);

TEST(SceneClockBeatStep, SceneThreeRequestsAShatterOnEveryBeatOnly) {
    beats_seen.clear();
    scene_index = 3;
    scene_beat = 600;
    ticks_done = 9001;  // a beat tick
    timer_ticks.store(ticks_done);
    fx_params[2] = 0;
    timer_ticks.fetch_add(3);
    catch_up(scene_clocks[3], nullptr, record_beat);
    EXPECT_EQ(fx_params[2], 0);
    timer_ticks.fetch_add(1);
    catch_up(scene_clocks[3], nullptr, record_beat);
    EXPECT_EQ(fx_params[2], 1);
    fx_params[2] = 0;
    timer_ticks.fetch_add(4);
    catch_up(scene_clocks[2], nullptr, record_beat);
    EXPECT_EQ(fx_params[2], 0);
    fx_params[2] = 1;
}

// A tick that arrives while the timeline runs is consumed in the same call.
void tick_arrives(std::uint16_t beat) {
    beats_seen.push_back(beat);
    if (beats_seen.size() < 3) timer_ticks.fetch_add(4);
}

TEST(SceneClockBeatStep, TheTimerIsReadAgainOnEveryPass) {
    beats_seen.clear();
    scene_index = 0;
    scene_beat = 0;
    ticks_done = 0;
    timer_ticks.store(1);
    catch_up(scene_clocks[0], nullptr, tick_arrives);
    EXPECT_EQ(beats_seen, (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(ticks_done, 9);
}

}  // namespace
}  // namespace intro
