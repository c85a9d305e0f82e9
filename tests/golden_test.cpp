// The golden run: the whole show played by the built program, compared pass
// by pass and write by write with what it drew and played when its pictures
// and music were last checked (tests/golden/README.md).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "raw_capture.h"
#include "test_paths.h"

namespace {

using intro::testing::raw_capture_writes;
using intro::testing::RawWrite;
using intro::testing::temp_path;

struct Run {
    const char* name;       // golden file stem
    const char* arguments;  // after --headless
};

// Every hand-over is crossed in a skip's pass: the skips come a few beats
// before the ends of scenes 0-3 (ticks 1973, 4253, 6533, 9573).
constexpr Run plain_run{"show", "--sound on"};
// Paused at the first frame, in each scene and before the last frame: the
// player's pause holds the clock, so nothing of the show may change.
constexpr Run paused_run{"show",
                         "--sound on --pause 0:40 --pause 100:200 --pause 2301:3 --pause 4605:1000 "
                         "--pause 8000:70 --pause 11511:5"};
constexpr Run skips_run{"skips",
                        "--sound off --key 100:nul --key 100:H --key 1165:x --key 1973:x --key 4253:x "
                        "--key 6533:x --key 9573:x --key 10772:x"};

std::string golden(const std::string& file) { return std::string(GOLDEN_DIR) + "/" + file; }
// Where a failing run leaves what it got, to be looked at or accepted.
std::string actual(const std::string& file) { return std::string(GOLDEN_ACTUAL_DIR) + "/" + file; }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int play(const Run& run, const std::string& hashes, const std::string& capture) {
    std::string command = std::string(INTRO_BINARY) + " --headless " + run.arguments + " --hashes " + hashes;
    if (!capture.empty()) command += " --opl-capture " + capture;
    command += " > /dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void keep_actual(const std::string& from, const std::string& file) {
    std::system(("mkdir -p " + std::string(GOLDEN_ACTUAL_DIR) + " && cp " + from + " " + actual(file)).c_str());
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "tick T, scene S, beat B" from a hashes line.
std::string where(const std::string& line) {
    unsigned long tick = 0, timer_ticks = 0, scene = 0, beat = 0;
    std::istringstream(line) >> tick >> timer_ticks >> scene >> beat;
    return "tick " + std::to_string(tick) + ", scene " + std::to_string(scene) + ", beat " + std::to_string(beat);
}

void expect_same_passes(const Run& run, const std::string& got_path) {
    const std::vector<std::string> want = lines_of(read_file(golden(std::string(run.name) + ".hashes")));
    const std::vector<std::string> got = lines_of(read_file(got_path));
    ASSERT_FALSE(want.empty()) << "no golden passes for " << run.name;
    for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
        if (want[i] == got[i]) continue;
        keep_actual(got_path, std::string(run.name) + ".hashes");
        FAIL() << run.name << ": pass " << i << " differs, first at " << where(want[i]) << "\n  golden: " << want[i]
               << "\n  now:    " << got[i] << "\n  this run's passes: " << actual(std::string(run.name) + ".hashes");
    }
    if (want.size() != got.size()) keep_actual(got_path, std::string(run.name) + ".hashes");
    ASSERT_EQ(got.size(), want.size()) << run.name << ": the show ended after a different number of passes (golden "
                                       << where(want.back()) << ")";
}

void expect_same_writes(const std::string& got_path) {
    const std::string want_bytes = read_file(golden("show.raw"));
    const std::string got_bytes = read_file(got_path);
    if (want_bytes == got_bytes) return;
    keep_actual(got_path, "show.raw");
    const std::vector<RawWrite> want = raw_capture_writes(want_bytes), got = raw_capture_writes(got_bytes);
    for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
        if (want[i] == got[i]) continue;
        char text[200];
        std::snprintf(text, sizeof text,
                      "register write %zu differs: golden reg 0x%02X = 0x%02X at player call %llu, now reg 0x%02X = "
                      "0x%02X at call %llu",
                      i, want[i].reg, want[i].value, static_cast<unsigned long long>(want[i].unit), got[i].reg,
                      got[i].value, static_cast<unsigned long long>(got[i].unit));
        FAIL() << text << "\n  this run's capture: " << actual("show.raw");
    }
    FAIL() << "the captures differ in length: golden " << want.size() << " writes, now " << got.size()
           << "\n  this run's capture: " << actual("show.raw");
}

TEST(GoldenRun, WholeShowDrawsAndPlaysAsBefore) {
    const std::string hashes = temp_path("golden_show.hashes"), capture = temp_path("golden_show.raw");
    ASSERT_EQ(play(plain_run, hashes, capture), 0);
    expect_same_passes(plain_run, hashes);
    expect_same_writes(capture);
    std::remove(hashes.c_str());
    std::remove(capture.c_str());
}

TEST(GoldenRun, PausedShowDrawsAndPlaysAsOneNeverPaused) {
    const std::string hashes = temp_path("golden_paused.hashes"), capture = temp_path("golden_paused.raw");
    ASSERT_EQ(play(paused_run, hashes, capture), 0);
    expect_same_passes(paused_run, hashes);
    expect_same_writes(capture);
    std::remove(hashes.c_str());
    std::remove(capture.c_str());
}

TEST(GoldenRun, ShowWithSkipsAcrossEveryHandOverDrawsAsBefore) {
    const std::string hashes = temp_path("golden_skips.hashes");
    ASSERT_EQ(play(skips_run, hashes, ""), 0);
    expect_same_passes(skips_run, hashes);
    std::remove(hashes.c_str());
}

}  // namespace
