#include "platform/host/headless.h"

#include <algorithm>
#include <deque>

#include "core/scene_clock.h"
#include "platform/console.h"
#include "platform/host/cp437.h"
#include "platform/host/png.h"
#include "platform/host/show_host.h"
#include "platform/pc/machine.h"
#include "platform/pc/timebase.h"
#include "platform/video.h"
#include "program/entry.h"

namespace intro::host {

namespace {

struct HeadlessState {
    HeadlessSetup setup;
    std::size_t next_key = 0;
    std::size_t next_pause = 0;
    std::size_t next_seek = 0;
    bool held = false;
    std::uint64_t held_ticks_left = 0;
    bool let_go_due = false;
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
        const int length =
            std::snprintf(line, sizeof line, "%llu %u %u %u %016llx\n", static_cast<unsigned long long>(tick),
                          unsigned{timer_ticks.load()}, unsigned{scene_index}, unsigned{scene_beat},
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

// The virtual clock: one tick a pass; while held, its time passes without ticks.
void headless_wait(std::uint64_t) {
    if (!state.held) {
        raise_timer_interrupt();
        return;
    }
    if (state.held_ticks_left > 0) --state.held_ticks_left;
    if (state.held_ticks_left == 0) state.let_go_due = true;
}

std::optional<PlayerRequest> headless_take_request() {
    const auto& pauses = state.setup.pauses;
    if (state.let_go_due) {
        state.let_go_due = false;
        return PlayerRequest{PlayerRequest::toggle_pause};
    }
    if (!state.held && state.next_pause < pauses.size() && pauses[state.next_pause].first <= ticks_delivered()) {
        state.held_ticks_left = pauses[state.next_pause++].second;
        return PlayerRequest{PlayerRequest::toggle_pause};
    }
    const auto& seeks = state.setup.seeks;
    if (state.next_seek < seeks.size() && seeks[state.next_seek].first <= ticks_delivered())
        return PlayerRequest{PlayerRequest::seek, seeks[state.next_seek++].second};
    return std::nullopt;
}

void headless_hold_clock(bool held) { state.held = held; }
void headless_step_clock() { raise_timer_interrupt(); }

bool headless_key_waiting() {
    queue_keys_for(ticks_delivered());
    return !state.pending.empty();
}

std::uint8_t headless_take_key() {
    const std::uint8_t key = state.pending.front();
    state.pending.pop_front();
    return key;
}

bool tick_limit_reached() { return state.setup.stop_after_tick && ticks_delivered() >= *state.setup.stop_after_tick; }

// Every key is given in advance, the prompt's too.
bool no_key_to_come() { return state.pending.empty() && state.next_key == state.setup.keys.size(); }

void nothing() {}

}  // namespace

std::uint64_t virtual_time_ns() { return timer_clocks_to_ns(timer_clock_at_last_interrupt(), Rounding::down); }

HeadlessEnd run_headless(const HeadlessSetup& setup) {
    state = HeadlessState{};
    state.setup = setup;
    std::stable_sort(state.setup.keys.begin(), state.setup.keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(state.setup.screens.begin(), state.setup.screens.end(),
                     [](const auto& a, const auto& b) { return a.tick < b.tick; });
    std::stable_sort(state.setup.pauses.begin(), state.setup.pauses.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const ShowHost headless{.console_write = headless_console_write,
                            .enter_text_mode = nothing,
                            .show_page = record_pass,
                            .wait_for_key = nothing,
                            .wait = headless_wait,
                            .key_waiting = headless_key_waiting,
                            .take_key = headless_take_key,
                            .take_request = headless_take_request,
                            .ended = tick_limit_reached,
                            .keys_ended = no_key_to_come,
                            .start_clock = nothing,
                            .stop_clock = nothing,
                            .hold_clock = headless_hold_clock,
                            .step_clock = headless_step_clock};
    play_show(headless,
              {.sound_answer = setup.sound_answer,
               .start_tick = setup.start_tick,
               .outputs_failed = an_output_failed,
               .seekable = true,
               .seeking = setup.seeking},
              intro::run_intro);
    const auto& screens = state.setup.screens;
    return {ticks_delivered(), {screens.begin() + static_cast<std::ptrdiff_t>(state.next_screen), screens.end()}};
}

}  // namespace intro::host
