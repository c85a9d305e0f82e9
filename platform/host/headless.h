// The show on a virtual clock: no terminal, one tick per main-loop pass, as
// fast as the machine goes. The ground truth for tests and offline tools.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "platform/host/output_file.h"
#include "platform/host/page_hash.h"  // text_page_hash, the --hashes fingerprint

namespace intro::host {

// The screen after the pass of `tick`: a file named .png gets the frame as
// the VGA shows it, any other the 4000 bytes of the text page.
struct ScreenShot {
    std::uint64_t tick;
    OutputFile* file;
};

struct HeadlessSetup {
    std::uint8_t sound_answer = '0';  // the key that answers the prompt
    // A run from a start point: the passes before this tick are played
    // (show_host.h) and nothing of them is recorded; keys, screens and the
    // tick limit lie after it (a key at TICK comes after the frame of TICK).
    std::uint64_t start_tick = 0;
    std::optional<std::uint64_t> stop_after_tick;              // ESC after the pass that follows this tick
    std::vector<std::pair<std::uint64_t, std::uint8_t>> keys;  // pending before the pass after TICK
    // The player's pause after the frame of TICK, held for so many ticks'
    // time of the virtual clock: the show goes on as if never paused.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pauses;
    // The player's seeks, in turn: after the frame of the first tick of the
    // run as it stands, to the second; and what the sinks do for each
    // (ShowSetup::seeking).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seeks;
    void (*seeking)(std::uint64_t tick) = nullptr;
    std::vector<ScreenShot> screens;
    OutputFile* hashes = nullptr;  // one line per pass
    std::FILE* console = nullptr;  // where the notice goes (nullptr: nowhere)
    // Once a tick from the start tick on, after the pass that drew the frame
    // of TICK, while the page shows it (passes that only read a key draw
    // nothing): a video's frame.
    void (*frame_done)(std::uint64_t tick) = nullptr;
};

struct HeadlessEnd {
    std::uint64_t last_tick = 0;             // of the last pass
    std::vector<ScreenShot> screens_missed;  // the show ended before their tick
};

// Plays the program (run_intro) headless; an output that fails ends the show
// after that pass, as ESC would.
HeadlessEnd run_headless(const HeadlessSetup& setup);

// The show's virtual time: every tick so far, each at the divisor it ran
// with. What the VGA's blink follows in PNG screens and video frames.
std::uint64_t virtual_time_ns();

}  // namespace intro::host
