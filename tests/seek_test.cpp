// The player's seek, played headless: after each seek the show's passes are
// the golden run's from the sought tick, as a fresh run from there would
// draw them, forwards and back, and a WAV holds the sound as it was heard:
// each stretch's samples as the whole run has them.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/audio/chip_samples.h"
#include "platform/host/audio/fm_ports.h"
#include "platform/host/audio/wav.h"
#include "platform/host/headless.h"
#include "platform/host/output_file.h"
#include "platform/host/show_clock.h"
#include "platform/host/show_memory.h"
#include "platform/pc/machine.h"
#include "test_paths.h"
#include "wav_file.h"

namespace {

using namespace intro::host;
using intro::testing::temp_path;

struct Pass {
    std::uint64_t tick = 0;
    std::string rest;  // timer_ticks scene_index scene_beat hash
    bool operator==(const Pass&) const = default;
};

std::vector<Pass> read_passes(const std::string& path) {
    std::vector<Pass> passes;
    std::ifstream lines(path);
    for (Pass pass; lines >> pass.tick && std::getline(lines, pass.rest);) passes.push_back(pass);
    return passes;
}

void seeking(std::uint64_t tick) { wav_again_from(chip_sample_of_show_tick(tick)); }

// Passes and sound of a run with these seeks, music on.
std::pair<std::vector<Pass>, std::vector<double>> play(
    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& seeks, std::uint64_t last_tick) {
    const std::string hashes_path = temp_path("seek.hashes"), wav_path = temp_path("seek.wav");
    OutputFile hashes, wav;
    std::string complaint;
    EXPECT_TRUE(hashes.create("--hashes", hashes_path, complaint)) << complaint;
    EXPECT_TRUE(wav.create("--wav", wav_path, complaint)) << complaint;
    attach_fm_ports();
    start_wav(wav);
    HeadlessSetup setup;
    setup.sound_answer = '1';
    setup.stop_after_tick = last_tick;
    setup.hashes = &hashes;
    setup.seeks = seeks;
    setup.seeking = seeking;
    run_headless(setup);
    finish_wav();
    detach_fm_ports();
    EXPECT_TRUE(hashes.commit(complaint)) << complaint;
    EXPECT_TRUE(wav.commit(complaint)) << complaint;
    auto result = std::make_pair(read_passes(hashes_path), intro::testing::read_wav(wav_path).samples);
    std::remove(hashes_path.c_str());
    std::remove(wav_path.c_str());
    return result;
}

TEST(Seek, EachStretchIsTheWholeRunsFromWhereItWentBothInPagesAndInSound) {
    keep_show_memory();
    constexpr std::uint64_t end = 9700;
    const auto [whole_passes, whole_sound] = play({}, end);
    ASSERT_EQ(whole_passes.size(), end + 1);
    restore_show_memory();
    reset_machine();
    // Back into scene 0, on into scene 3, back to where it was, then on.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> seeks = {{3000, 500}, {1200, 9000}, {9100, 9000}};
    const auto [passes, sound] = play(seeks, end);

    // What was seen and heard: ticks 0-3000, 500-1200, 9000-9100, then 9000 to the end.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> stretches = {
        {0, 3000}, {500, 1200}, {9000, 9100}, {9000, end}};
    std::vector<Pass> expected_passes;
    std::vector<double> expected_sound;
    for (const auto& [from, to] : stretches) {
        expected_passes.insert(expected_passes.end(), whole_passes.begin() + static_cast<std::ptrdiff_t>(from),
                               whole_passes.begin() + static_cast<std::ptrdiff_t>(to) + 1);
        // The sound from the sought tick's first sample to the one its last
        // frame's tick begins in, where the seek (or the end) came.
        const auto first = static_cast<std::ptrdiff_t>(chip_sample_of_show_tick(from));
        const auto last = static_cast<std::ptrdiff_t>(chip_sample_at(timer_clock_of_show_tick(to), Rounding::down));
        expected_sound.insert(expected_sound.end(), whole_sound.begin() + first, whole_sound.begin() + last);
    }
    ASSERT_EQ(passes.size(), expected_passes.size());
    for (std::size_t i = 0; i < passes.size(); ++i)
        ASSERT_EQ(passes[i], expected_passes[i]) << "pass " << i << " (tick " << passes[i].tick << ")";
    ASSERT_EQ(sound.size(), expected_sound.size());
    EXPECT_TRUE(sound == expected_sound) << "the sound after a seek is not the whole run's from there";
}

}  // namespace
