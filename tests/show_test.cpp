// The whole program on its virtual clock, driven from outside as a user or a
// tool would run it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_paths.h"

namespace {

using intro::testing::temp_path;

struct Pass {
    unsigned long tick = 0, timer_ticks = 0, scene_index = 0, scene_beat = 0;
    std::string hash;
};

struct ShowRun {
    int status = -1;
    std::string output;
    std::vector<Pass> passes;
};

std::string binary() { return INTRO_BINARY; }

ShowRun play(const std::string& arguments) {
    ShowRun result;
    const std::string hashes = temp_path("hashes");
    // Only the virtual clock writes hashes.
    const bool headless = arguments.find("--headless") != std::string::npos;
    const std::string command = binary() + " " + arguments + (headless ? " --hashes " + hashes : "") + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream lines(hashes);
    Pass pass;
    while (lines >> pass.tick >> pass.timer_ticks >> pass.scene_index >> pass.scene_beat >> pass.hash)
        result.passes.push_back(pass);
    std::remove(hashes.c_str());
    return result;
}

const Pass* first_pass(const ShowRun& run, unsigned long scene_index, unsigned long scene_beat) {
    for (const Pass& pass : run.passes)
        if (pass.scene_index == scene_index && pass.scene_beat == scene_beat) return &pass;
    return nullptr;
}

TEST(Show, PlaysAllFiveScenesAndEndsByItself) {
    const ShowRun show = play("--headless --sound off");
    ASSERT_EQ(show.status, 0) << show.output;
    ASSERT_FALSE(show.passes.empty());
    // The first pass draws before any tick.
    EXPECT_EQ(show.passes.front().tick, 0u);
    EXPECT_EQ(show.passes.front().timer_ticks, 0u);
    // Scene 0 beats on ticks 1, 5, ...: beat 576 on tick 2301; scenes 1 and 2 follow at
    // 4 ticks a beat, scene 3 has 768 beats, scene 4 beats on multiples of 4.
    struct Boundary {
        unsigned long tick, scene_index, scene_beat;
    };
    for (const Boundary b : {Boundary{1, 0, 1}, Boundary{2301, 1, 4096}, Boundary{2305, 1, 1}, Boundary{4605, 2, 8192},
                             Boundary{4609, 2, 1}, Boundary{6909, 3, 4096}, Boundary{6913, 3, 1},
                             Boundary{9981, 4, 8192}, Boundary{9984, 4, 1}}) {
        const Pass* pass = first_pass(show, b.scene_index, b.scene_beat);
        ASSERT_NE(pass, nullptr) << "scene " << b.scene_index << " beat " << b.scene_beat;
        EXPECT_EQ(pass->tick, b.tick) << "scene " << b.scene_index << " beat " << b.scene_beat;
    }
    const Pass& last = show.passes.back();
    EXPECT_EQ(last.tick, 9984u + 382 * 4);  // beat 383 of scene 4: 158.1 s
    EXPECT_EQ(last.scene_index, 27u);
    EXPECT_EQ(last.scene_beat, 383u);
    EXPECT_EQ(show.passes.size(), last.tick + 1);  // one pass per tick, and the first
}

TEST(Show, SameRunGivesTheSamePictures) {
    const ShowRun a = play("--headless --sound off --ticks 600");
    const ShowRun b = play("--headless --sound off --ticks 600");
    ASSERT_EQ(a.passes.size(), 601u);
    ASSERT_EQ(a.passes.size(), b.passes.size());
    for (std::size_t i = 0; i < a.passes.size(); ++i) ASSERT_EQ(a.passes[i].hash, b.passes[i].hash) << "pass " << i;
}

TEST(Show, SkipTenBeatsBeforeTheEndOfSceneZeroDiscardsTheRest) {
    // Beat 566 comes on tick 2261; the key is pending before the pass after it.
    const ShowRun show = play("--headless --sound off --ticks 2300 --key 2261:x");
    ASSERT_EQ(show.status, 0) << show.output;
    const Pass* ended = first_pass(show, 1, 4096);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->tick, 2261u);
    EXPECT_EQ(ended->timer_ticks, 2261u + 96);
    // Scene 1's first beat comes on its own phase: timer_ticks 2361, that is tick 2265.
    const Pass* first = first_pass(show, 1, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->tick, 2265u);
    EXPECT_EQ(first->timer_ticks, 2361u);
}

std::string keys_at(unsigned long tick, int count) {
    std::string keys;
    for (int i = 0; i < count; ++i) keys += " --key " + std::to_string(tick) + ":p";
    return keys;
}

// In the plain show scene 1's beat 1 comes on tick 2305 and the show ends on
// tick 11512: scenes 1 to 4 take 9207 ticks from there, whatever came before.
constexpr unsigned long scene_one_to_the_end = 11512 - 2305;

class Flood : public ::testing::TestWithParam<int> {};

// Every key of a flood after tick 364 is taken before the next tick, each
// adding 96 while fewer than 16384 ticks are pending; tick 365's pass plays
// scene 0 to its end. Before, 650 keys carried the count past 65535 and the
// show stood still at scene 2 beat 116 from tick 3133 on.
TEST_P(Flood, SkipsToTheEndOfTheSceneAndTheShowPlaysOnToItsEnd) {
    const int keys = GetParam();
    const ShowRun show = play("--headless --sound off --ticks 20000" + keys_at(364, keys));
    ASSERT_EQ(show.status, 0) << show.output.substr(0, 500);
    const Pass* scene_one = first_pass(show, 1, 1);
    ASSERT_NE(scene_one, nullptr);
    EXPECT_EQ(scene_one->tick, 369u);
    const Pass& last = show.passes.back();
    EXPECT_EQ(last.scene_index, 27u);
    EXPECT_EQ(last.scene_beat, 383u);
    EXPECT_EQ(last.tick, 369 + scene_one_to_the_end);
    // One pass per tick, and one more for each key after the first (which
    // tick 364's pass reads): no pass was spent standing still.
    EXPECT_EQ(show.passes.size(), last.tick + static_cast<unsigned long>(keys));
}

INSTANTIATE_TEST_SUITE_P(Keys, Flood, ::testing::Values(650, 5000));

TEST(Show, FloodsInFourScenesWrapTheCountAndTheShowEndsOnTime) {
    // Each flood ends its scene at once; together they carry timer_ticks past
    // 65535 in scene 3, and ticks_done follows it across the wrap.
    const ShowRun show = play("--headless --sound off --ticks 20000" + keys_at(364, 200) + keys_at(400, 200) +
                              keys_at(450, 200) + keys_at(500, 200));
    ASSERT_EQ(show.status, 0) << show.output.substr(0, 500);
    bool wrapped = false;
    for (std::size_t i = 1; i < show.passes.size(); ++i)
        wrapped = wrapped || show.passes[i].timer_ticks < show.passes[i - 1].timer_ticks;
    EXPECT_TRUE(wrapped);
    for (const unsigned long scene : {1ul, 2ul, 3ul, 4ul}) ASSERT_NE(first_pass(show, scene, 1), nullptr) << scene;
    // Scene 4 beats on multiples of 4 of the count: tick 504, then 382 beats more.
    EXPECT_EQ(first_pass(show, 4, 1)->tick, 504u);
    EXPECT_EQ(show.passes.back().tick, 504u + 382 * 4);
    EXPECT_EQ(show.passes.back().scene_index, 27u);
}

TEST(Show, EscapeEndsAtOnceAfterThatPass) {
    const ShowRun show = play("--headless --sound off --key 500:esc");
    ASSERT_EQ(show.status, 0) << show.output;
    ASSERT_FALSE(show.passes.empty());
    EXPECT_EQ(show.passes.back().tick, 500u);
    EXPECT_EQ(show.passes.back().scene_index, 27u);
    // No frame was drawn in the escape's pass.
    EXPECT_EQ(show.passes.back().hash, show.passes[show.passes.size() - 2].hash);
}

TEST(Show, KeyWithoutCharacterCodeSkipsTwice) {
    const ShowRun show = play("--headless --sound off --ticks 101 --key 100:nul --key 100:H");
    ASSERT_EQ(show.status, 0) << show.output;
    // Two passes after tick 100, one for each character, then the pass of tick 101.
    ASSERT_EQ(show.passes.size(), 103u);
    EXPECT_EQ(show.passes[101].tick, 100u);
    EXPECT_EQ(show.passes[100].timer_ticks, 196u);
    EXPECT_EQ(show.passes[101].timer_ticks, 292u);
    EXPECT_EQ(show.passes[102].timer_ticks, 293u);
}

TEST(Show, PrintsTheNoticeInUtf8) {
    const ShowRun show = play("--headless --sound off --ticks 0");
    EXPECT_NE(show.output.find("Jotta äänikortti toimisi ilman suurempia ongelmia, on sen hyvä olla"),
              std::string::npos);
    EXPECT_NE(show.output.find("[0] Ei ääntä\n\n\r>"), std::string::npos);
    EXPECT_NE(show.output.find("jos ehdit lukea tämän niin liity meihin"), std::string::npos);
}

TEST(Show, ScreenAtWritesTheTextPage) {
    const std::string page = temp_path("page.bin");
    const ShowRun show = play("--headless --sound off --ticks 10 --screen-at 10:" + page);
    ASSERT_EQ(show.status, 0) << show.output;
    std::ifstream file(page, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(page.c_str());
    ASSERT_EQ(bytes.size(), 4000u);
    for (std::size_t i = 0; i < bytes.size(); i += 2) ASSERT_EQ(static_cast<unsigned char>(bytes[i]), 0xDF) << i;
}

struct BadOptions {
    const char* arguments;
    const char* complaint;
};

class ShowOptions : public ::testing::TestWithParam<BadOptions> {};

TEST_P(ShowOptions, RefusedWithOneLineAndStatusTwo) {
    const ShowRun show = play(GetParam().arguments);
    EXPECT_EQ(show.status, 2);
    EXPECT_NE(show.output.find(GetParam().complaint), std::string::npos) << show.output;
    EXPECT_EQ(std::count(show.output.begin(), show.output.end(), '\n'), 1) << show.output;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ShowOptions,
    ::testing::Values(BadOptions{"--frobnicate", "unknown option"}, BadOptions{"--headless", "needs --sound"},
                      BadOptions{"--headless --sound loud", "--sound takes on or off"},
                      BadOptions{"--headless --sound off --ticks ten", "not a tick number"},
                      BadOptions{"--headless --sound off --key 5:xy", "not one character"},
                      BadOptions{"--sound off --ticks 5", "need --headless"},
                      BadOptions{"--headless --sound off --ticks 50 --screen-at 100:f.bin",
                                 "--screen-at 100 comes after --ticks 50: 'f.bin' would never be written"},
                      BadOptions{"--window --headless --sound off", "cannot be combined"},
                      BadOptions{"--headless --sound off --start 2:39",
                                 "--start 2:39: past the end of the show, whose last frame is tick 11512 at 2:38.08"},
                      BadOptions{"--headless --sound off --start t11513", "--start t11513: past the end of the show"},
                      BadOptions{"--headless --sound off --start 99999999999999999999", "past the end of the show"},
                      BadOptions{"--headless --sound off --start 1:60",
                                 "--start: '1:60' is not a time (1:42, 102.5), a tick (t7000) or a scene (scene3, "
                                 "scene3:420)"},
                      BadOptions{"--headless --sound off --start scene", "is not a time"},
                      BadOptions{"--headless --sound off --start t-5", "is not a time"},
                      BadOptions{"--headless --sound off --start 1.5.2", "is not a time"},
                      BadOptions{"--headless --sound off --start scene5", "the scenes are scene0 to scene4"},
                      BadOptions{"--headless --sound off --start scene4:384", "scene 4 has beats 0 to 383"},
                      BadOptions{"--headless --sound off --start t100 --key 100:x",
                                 "--key 100 is not after --start t100 (tick 100): the run is played to its start "
                                 "point without keys"},
                      BadOptions{"--headless --sound off --start t100 --screen-at 99:f.bin",
                                 "--screen-at 99 comes before --start t100 (tick 100): 'f.bin' would never be written"},
                      BadOptions{"--headless --sound off --start t100 --ticks 99",
                                 "--ticks 99 comes before --start t100 (tick 100)"},
                      BadOptions{"--start 3:00", "past the end of the show"},
                      BadOptions{"--window --colors 16", "cannot be combined"},
                      BadOptions{"--window --palette keep", "cannot be combined"},
                      BadOptions{"--palette 16", "--palette takes vga or keep, not '16'"},
                      BadOptions{"--sound off", "standard output is not a terminal"}));

}  // namespace
