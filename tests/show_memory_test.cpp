// The show played twice in one process: with its memory put back as the
// program was loaded and the machine reset, the second run's pages are the
// golden run's, as a fresh process's are; without, they are not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/headless.h"
#include "platform/host/show_memory.h"
#include "platform/pc/machine.h"

namespace {

using namespace intro::host;

// The golden run's page hash of each tick.
std::vector<std::string> golden_hashes() {
    std::vector<std::string> hashes;
    std::ifstream lines(std::string(GOLDEN_DIR) + "/show.hashes");
    std::uint64_t tick = 0, timer_ticks = 0, scene = 0, beat = 0;
    std::string hash;
    while (lines >> tick >> timer_ticks >> scene >> beat >> hash) hashes.push_back(hash);
    return hashes;
}

std::vector<std::string> seen;
void note_page(std::uint64_t) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(text_page_hash()));
    seen.emplace_back(hash);
}

// Ticks `from` to `from + count - 1` of a run from `from`, sound on.
std::vector<std::string> play(std::uint64_t from, std::uint64_t count) {
    seen.clear();
    HeadlessSetup setup;
    setup.sound_answer = '1';
    setup.start_tick = from;
    setup.stop_after_tick = from + count - 1;
    setup.frame_done = note_page;
    run_headless(setup);
    return seen;
}

TEST(ShowMemory, PutBackItPlaysTheShowAgainAsAFreshProcessWould) {
    keep_show_memory();
    const std::vector<std::string> golden = golden_hashes();
    ASSERT_GT(golden.size(), 9000u);
    // A stretch of scene 3, whose globe, fire and pictures come from what the
    // scenes before it left; then scene 0's beginning, and scene 3 again.
    const std::vector<std::string> scene3(golden.begin() + 8000, golden.begin() + 8300);
    const std::vector<std::string> scene0(golden.begin(), golden.begin() + 300);
    EXPECT_EQ(play(8000, 300), scene3);
    restore_show_memory();
    reset_machine();
    EXPECT_EQ(play(0, 300), scene0);
    restore_show_memory();
    reset_machine();
    EXPECT_EQ(play(8000, 300), scene3);
    // Left as the last run left it, the generator and the buffers go on:
    // the tunnel's texture is made anew from where the generator stands.
    reset_machine();
    EXPECT_NE(play(0, 300), scene0);
}

}  // namespace
