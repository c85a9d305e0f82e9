// The show from a start point, driven from outside: where the scenes and
// beats fall (worked out from the clock rules) against the golden run's own
// passes, and a run from a start point against the whole run, page for page
// from there, its sound sample for sample, its capture write for write.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/audio/chip_samples.h"
#include "platform/host/audio/fm_ports.h"
#include "platform/host/show_clock.h"
#include "platform/pc/timebase.h"
#include "raw_capture.h"
#include "test_paths.h"
#include "wav_file.h"

namespace {

using namespace intro::host;
using namespace intro::testing;

struct Pass {
    std::uint64_t tick = 0, timer_ticks = 0, scene_index = 0, scene_beat = 0;
    std::string hash;
    bool operator==(const Pass&) const = default;
};

std::vector<Pass> read_passes(const std::string& path) {
    std::vector<Pass> passes;
    std::ifstream lines(path);
    Pass pass;
    while (lines >> pass.tick >> pass.timer_ticks >> pass.scene_index >> pass.scene_beat >> pass.hash)
        passes.push_back(pass);
    return passes;
}

// The whole show, music on, one pass a tick.
const std::vector<Pass>& golden_passes() {
    static const std::vector<Pass> passes = read_passes(std::string(GOLDEN_DIR) + "/show.hashes");
    return passes;
}

int run(const std::string& arguments) {
    const int status = std::system((std::string(INTRO_BINARY) + " " + arguments + " > /dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- Where the scenes and beats fall.

TEST(ShowClock, EveryBeatFallsOnThePassThatCountsIt) {
    const std::vector<Pass>& passes = golden_passes();
    ASSERT_EQ(passes.size(), show_last_tick() + 1);
    for (int scene = 0; scene < show_scene_count; ++scene) {
        const SceneTicks ticks = scene_ticks(scene);
        for (std::uint16_t beat = 1; beat < ticks.end_beat; ++beat) {
            const Pass& pass = passes[scene_beat_tick(scene, beat)];
            ASSERT_EQ(pass.scene_index, unsigned(scene)) << "scene " << scene << " beat " << beat;
            ASSERT_EQ(pass.scene_beat, beat) << "scene " << scene << " beat " << beat;
            // The beat before it is still on the pass before.
            if (beat > 1) {
                ASSERT_EQ(passes[pass.tick - 1].scene_beat, beat - 1u) << "scene " << scene << " beat " << beat;
            }
        }
    }
}

// Each scene ends on its last beat's pass, parked on its marker (scene 4
// ends the main loop), and the next scene's first frame is drawn in the pass
// after, or, for scene 2, in that same pass.
TEST(ShowClock, EachSceneEndsOnItsLastBeatAndTheNextDrawsItsFirstFrame) {
    const std::vector<Pass>& passes = golden_passes();
    const struct {
        int scene;
        std::uint64_t index_after, beat_after;  // as the end beat's pass leaves them
    } ends[] = {{0, 1, 4096}, {1, 2, 8192}, {2, 3, 4096}, {3, 4, 8192}, {4, 27, 383}};
    for (const auto& end : ends) {
        const SceneTicks ticks = scene_ticks(end.scene);
        EXPECT_EQ(passes[ticks.end_tick].scene_index, end.index_after) << "scene " << end.scene;
        EXPECT_EQ(passes[ticks.end_tick].scene_beat, end.beat_after) << "scene " << end.scene;
        EXPECT_EQ(passes[ticks.end_tick - 1].scene_index, unsigned(end.scene)) << "scene " << end.scene;
    }
    EXPECT_EQ(scene_ticks(0).first_tick, 0u);
    for (const int scene : {1, 3, 4})
        EXPECT_EQ(scene_ticks(scene).first_tick, scene_ticks(scene - 1).end_tick + 1) << "scene " << scene;
    EXPECT_EQ(scene_ticks(2).first_tick, scene_ticks(1).end_tick);
    EXPECT_EQ(show_last_tick(), passes.back().tick);
    for (int scene = 0; scene < show_scene_count; ++scene) {
        EXPECT_EQ(scene_on_page_at(scene_ticks(scene).first_tick), scene);
        if (scene > 0) {
            EXPECT_EQ(scene_on_page_at(scene_ticks(scene).first_tick - 1), scene - 1);
        }
    }
}

TEST(ShowClock, ATicksTimeNamesTheTickItself) {
    for (std::uint64_t tick = 0; tick <= show_last_tick() + 1; ++tick) {
        ASSERT_EQ(show_tick_at_ns(show_time_ns(tick)), tick);
        if (tick > 0) {
            ASSERT_EQ(show_tick_at_ns(show_time_ns(tick) - 1), tick - 1);
        }
    }
    // 72.83 ticks a second: tick 7000 starts 96.12 s in.
    EXPECT_EQ(show_time_ns(7000) / 10'000'000, 9611u);
    EXPECT_EQ(show_time_text(7000), "1:36.12");
    EXPECT_EQ(show_time_text(0), "0:00.00");
}

// What --scenes lists: each scene's first frame as a time and a tick, each
// a start point of a run whose first pass is that scene's first frame.
TEST(SceneList, EachRowsTimeTickAndNameStartAtTheScenesFirstFrame) {
    FILE* pipe = ::popen((std::string(INTRO_BINARY) + " --scenes").c_str(), "r");
    std::string listing;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) listing.append(buffer, n);
    ASSERT_EQ(::pclose(pipe), 0);
    std::istringstream lines(listing);
    std::string line;
    int rows = 0;
    const std::string hashes = temp_path("scene.hashes");
    while (std::getline(lines, line)) {
        std::istringstream row(line);
        std::string name, time, tick;
        row >> name >> time >> tick;
        if (!name.starts_with("scene") || name.size() != 6) continue;
        const int scene = name[5] - '0';
        ASSERT_EQ(rows, scene) << line;
        ASSERT_EQ(tick, "t" + std::to_string(scene_ticks(scene).first_tick)) << line;
        for (const std::string& where : {name, time, tick}) {
            const std::string options = "--start " + where + " --ticks " + tick.substr(1) + " --hashes " + hashes;
            ASSERT_EQ(run("--headless --sound off " + options), 0);
            const std::vector<Pass> passes = read_passes(hashes);
            ASSERT_EQ(passes.size(), 1u) << where;
            EXPECT_EQ("t" + std::to_string(passes.front().tick), tick) << where;
        }
        ++rows;
    }
    std::remove(hashes.c_str());
    EXPECT_EQ(rows, show_scene_count) << listing;
    EXPECT_NE(listing.find("end     " + show_time_text(show_last_tick()) + "  t11512"), std::string::npos) << listing;
}

// ---- A run from a start point against the whole run.

struct StartCase {
    const char* where;   // as --start takes it
    std::uint64_t tick;  // where that is
    const char* what;
};

// The scenes' first frames (scene 2's in the pass that ends scene 1), the
// middle of the first dissolve, scene 0's last beat, a beat and a time in
// scene 3, the last frame.
const StartCase start_cases[] = {
    {"scene0", 0, "the first frame"},
    {"scene0:340", 1357, "inside scene 0's first dissolve"},
    {"scene0:576", 2301, "scene 0's last beat"},
    {"scene1", 2302, "scene 1's first frame"},
    {"scene2", 4605, "scene 2's first frame, in scene 1's last pass"},
    {"scene3", 6910, "scene 3's first frame"},
    {"scene3:420", 8589, "scene 3's beat 420"},
    {"1:42", 7428, "102 s in"},
    {"scene4", 9982, "scene 4's first frame"},
    {"t11512", 11512, "the last frame"},
};

class FromStartPoint : public ::testing::TestWithParam<StartCase> {};

TEST_P(FromStartPoint, EveryPassIsTheWholeRunsFromThereToTheEnd) {
    const StartCase& start = GetParam();
    const std::string hashes = temp_path("start.hashes");
    ASSERT_EQ(run(std::string("--headless --sound on --start ") + start.where + " --hashes " + hashes), 0);
    const std::vector<Pass> got = read_passes(hashes);
    std::remove(hashes.c_str());
    const std::vector<Pass>& whole = golden_passes();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().tick, start.tick) << start.what;
    ASSERT_EQ(got.size(), whole.size() - start.tick) << start.what;
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], whole[start.tick + i]) << start.what << ": pass of tick " << start.tick + i;
}

INSTANTIATE_TEST_SUITE_P(Table, FromStartPoint, ::testing::ValuesIn(start_cases),
                         [](const auto& instance) { return "tick_" + std::to_string(instance.param.tick); });

// The whole show's sound, made once for the tests that hold a part against it.
const Wav& whole_sound() {
    static const Wav wav = [] {
        const std::string path = temp_path("whole.wav");
        EXPECT_EQ(run("--headless --sound on --wav " + path), 0);
        Wav read = read_wav(path);
        std::remove(path.c_str());
        return read;
    }();
    return wav;
}

class SoundFromStartPoint : public ::testing::TestWithParam<std::uint64_t> {};

// The chip reaches the start point in the state of the chip that made every
// sample before it: the first five seconds of the WAV from there (or what is
// left) are the whole run's, sample for sample. Tick 1 is the song's first
// attack, still rising; 2305 reloads the instruments for the song's second
// pass; 6000 is in a pattern's arpeggios; the last tick has no sound after it.
TEST_P(SoundFromStartPoint, IsTheWholeRunsSampleForSample) {
    const std::uint64_t tick = GetParam();
    constexpr std::uint64_t five_seconds_ticks = 365;
    const std::uint64_t last = std::min(tick + five_seconds_ticks, show_last_tick());
    const std::string path = temp_path("from.wav");
    ASSERT_EQ(run("--headless --sound on --start t" + std::to_string(tick) + " --ticks " + std::to_string(last) +
                  " --wav " + path),
              0);
    const Wav part = read_wav(path);
    std::remove(path.c_str());
    const Wav& whole = whole_sound();
    const std::uint64_t first = chip_sample_of_show_tick(tick);
    ASSERT_EQ(part.rate_hz, 49716u);
    // Up to the run's last tick: that of the shut-down's writes.
    const std::uint64_t end = std::max(first, chip_sample_at(timer_clock_of_show_tick(last), Rounding::down));
    ASSERT_EQ(part.samples.size(), end - first);
    for (std::size_t i = 0; i < part.samples.size(); ++i)
        ASSERT_EQ(part.samples[i], whole.samples.at(first + i)) << "sample " << i << " after tick " << tick;
    // And the music plays there: its first second (or what is left) is not silent.
    const auto heard = static_cast<std::ptrdiff_t>(std::min<std::size_t>(part.samples.size(), 49716));
    const auto loud =
        std::count_if(part.samples.begin(), part.samples.begin() + heard, [](double sample) { return sample != 0; });
    EXPECT_GE(loud, heard * 4 / 5);
}

INSTANTIATE_TEST_SUITE_P(Ticks, SoundFromStartPoint, ::testing::Values(1, 2, 2305, 6000, 9982, 11500, 11512));

// A capture from a start point opens with every register as it stands there
// and goes on with the whole run's writes from there: a player starts the
// song at that point.
TEST(CaptureFromStartPoint, OpensWithTheRegistersThereThenTheWholeRunsWrites) {
    const std::uint64_t tick = 7001;  // a tick of the player's, so its writes come first
    const std::string path = temp_path("from.raw");
    ASSERT_EQ(run("--headless --sound on --start t" + std::to_string(tick) + " --opl-capture " + path), 0);
    const std::vector<RawWrite> part = read_raw_capture(path);
    std::remove(path.c_str());
    const std::vector<RawWrite> whole = read_raw_capture(std::string(GOLDEN_DIR) + "/show.raw");
    // The player runs on odd ticks, a unit each: tick 7001 is unit 3500.
    const std::uint64_t start_unit = (tick - 1) / 2;
    std::map<unsigned, unsigned> registers;
    std::size_t from = 0;
    for (; from < whole.size() && whole[from].unit < start_unit; ++from) registers[whole[from].reg] = whole[from].value;
    ASSERT_GE(part.size(), registers.size());
    std::map<unsigned, unsigned> opened;
    for (std::size_t i = 0; i < registers.size(); ++i) {
        EXPECT_EQ(part[i].unit, 0u);
        opened[part[i].reg] = part[i].value;
    }
    EXPECT_EQ(opened, registers);
    const std::vector<RawWrite> after(part.begin() + static_cast<std::ptrdiff_t>(registers.size()), part.end());
    ASSERT_EQ(after.size(), whole.size() - from);
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].unit, whole[from + i].unit - start_unit) << "write " << i;
        EXPECT_EQ(after[i].reg, whole[from + i].reg) << "write " << i;
        EXPECT_EQ(after[i].value, whole[from + i].value) << "write " << i;
    }
}

}  // namespace
