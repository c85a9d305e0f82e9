#include "platform/host/headless.h"

#include <algorithm>
#include <deque>

#include "core/scene_clock.h"
#include "platform/pc/machine.h"
#include "platform/host/cp437.h"
#include "platform/console.h"
#include "platform/host/png.h"
#include "platform/host/start_point.h"
#include "platform/pc/timebase.h"
#include "platform/video.h"

namespace intro::host {

namespace {

struct HeadlessState {
    HeadlessSetup setup;
    bool prompt_answered = false;
    bool first_pass_started = false;
    bool stopped_by_host = false;  // the tick limit, or an output that failed
    std::size_t next_key = 0;
    std::size_t next_screen = 0;
    std::uint64_t frames_done = 0;  // ticks whose frame went to frame_done
    std::deque<std::uint8_t> pending;
} state;

std::uint64_t ticks_delivered() { return timer_interrupts_taken(); }

void queue_keys_for(std::uint64_t tick) {
    const auto& keys = state.setup.keys;
    while (state.next_key < keys.size() && keys[state.next_key].first <= tick)
        state.pending.push_back(keys[state.next_key++].second);
}

// A .png is the frame as the VGA shows it at this tick's virtual time; any
// other name gets the 4000 raw bytes.
void write_page(OutputFile& file) {
    if (!file.path().ends_with(".png")) {
        file.write(text_memory, sizeof text_memory);
        return;
    }
    if (!write_screen_png(file.stream(), vga_phase_at(virtual_time_ns()))) file.fail("libpng could not write the PNG");
    file.flush();
}

void record_pass() {
    const std::uint64_t tick = ticks_delivered();
    if (state.setup.hashes) {
        char line[96];
        const int length = std::snprintf(line, sizeof line, "%llu %u %u %u %016llx\n",
                                         static_cast<unsigned long long>(tick), unsigned{timer_ticks.load()},
                                         unsigned{scene_index}, unsigned{scene_beat},
                                         static_cast<unsigned long long>(text_page_hash()));
        state.setup.hashes->write(line, static_cast<std::size_t>(length));
    }
    auto& screens = state.setup.screens;
    for (; state.next_screen < screens.size() && screens[state.next_screen].tick <= tick; ++state.next_screen)
        if (screens[state.next_screen].tick == tick) write_page(*screens[state.next_screen].file);
    if (state.setup.frame_done && tick >= state.frames_done) {
        state.setup.frame_done(tick);
        state.frames_done = tick + 1;
    }
}

void headless_console_write(const char* text) {
    if (!state.setup.console) return;
    const std::string utf8 = console_text_to_utf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), state.setup.console);
}

std::uint8_t headless_key_read() {
    if (!state.prompt_answered) {
        state.prompt_answered = true;
        return state.setup.sound_answer;
    }
    // The main loop reads only after key_pending said yes.
    const std::uint8_t key = state.pending.front();
    state.pending.pop_front();
    return key;
}

bool headless_key_pending() {
    if (!state.first_pass_started) {
        // The first pass comes before any tick.
        state.first_pass_started = true;
        queue_keys_for(0);
        return !state.pending.empty();
    }
    record_pass();
    // Keys typed together are handled in passes of their own, no tick between.
    if (!state.pending.empty()) return true;
    if ((state.setup.stop_after_tick && ticks_delivered() >= *state.setup.stop_after_tick) || an_output_failed()) {
        // The user's way out, for the limit or a failed output: ESC ends the
        // show after this pass, with no frame.
        state.stopped_by_host = true;
        state.pending.push_back(key_escape);
        return true;
    }
    raise_timer_interrupt();
    queue_keys_for(ticks_delivered());
    return !state.pending.empty();
}

void headless_enter_text_mode() {}

// The frame of the start tick is drawn: its pass is the first recorded.
void start_point_reached() { state.first_pass_started = true; }

}  // namespace

std::uint64_t virtual_time_ns() { return timer_clocks_to_ns(timer_clock_at_last_interrupt(), Rounding::down); }

void install_headless(const HeadlessSetup& setup) {
    state = HeadlessState{};
    state.setup = setup;
    std::stable_sort(state.setup.keys.begin(), state.setup.keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(state.setup.screens.begin(), state.setup.screens.end(),
                     [](const auto& a, const auto& b) { return a.tick < b.tick; });
    const Backend headless{headless_console_write, headless_key_read, headless_key_pending, headless_enter_text_mode};
    if (setup.start_tick == 0) {
        install_backend(headless);
    } else {
        install_from_start_point(headless, setup.start_tick, start_point_reached);
    }
}

HeadlessEnd finish_headless() {
    reach_start_point_at_end();
    // The pass that ended the loop has not been recorded yet; the ESC pass
    // of the tick limit or of a failed output is not part of the run.
    if (state.first_pass_started && !state.stopped_by_host) record_pass();
    const auto& screens = state.setup.screens;
    return {ticks_delivered(), {screens.begin() + static_cast<std::ptrdiff_t>(state.next_screen), screens.end()}};
}

}  // namespace intro::host
