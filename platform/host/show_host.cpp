#include "platform/host/show_host.h"

#include <atomic>

#include "core/configuration.h"
#include "core/scene_clock.h"
#include "platform/console.h"
#include "platform/host/show_memory.h"
#include "platform/pc/machine.h"

namespace intro::host {

namespace {

// While paused, this key steps one tick.
constexpr std::uint8_t step_key = '.';

struct Played {
    ShowHost host{};
    ShowSetup setup;
    bool answer_given = false;
    bool first_pass_started = false;
    bool live = false;  // the start point's frame is drawn and the host's clock runs
    std::uint64_t ticks_seen = 0;
    bool paused = false;
    bool paused_at_end = false;
    bool played_again = false;  // after a seek: nothing shown until the start point
    bool escape_due = false;    // the host, a failed output or a seek ends the show: ESC
    std::uint64_t sought_tick = 0;
    ShowEnd end = ShowEnd::over;
} played;

std::atomic<bool> paused_now{false};

bool at_prompt() { return !text_mode_set(); }

bool host_cannot_go_on() {
    return played.host.ended() || (played.setup.outputs_failed && played.setup.outputs_failed());
}

// Nothing is shown of a show that has no answer, nor of one played again
// after a seek before it is there.
bool showing() { return played.end != ShowEnd::no_answer && (played.live || !played.played_again); }

void hold(bool held) {
    if (played.paused == held) return;
    played.paused = held;
    paused_now.store(held);
    played.host.hold_clock(held);
    if (played.setup.sound_held) played.setup.sound_held(held);
}

// The start point's frame is drawn: from here on the host's clock and page.
void go_live() {
    played.live = true;
    played.ticks_seen = timer_interrupts_taken();
    if (played.setup.joined) played.setup.joined();
    played.host.start_clock();
    if (played.setup.start_paused) hold(true);
}

void console_write_to_host(const char* text) {
    if (showing()) played.host.console_write(text);
}

void enter_text_mode_of_host() {
    if (showing()) played.host.enter_text_mode();
}

std::uint8_t read_key() {
    if (played.setup.sound_answer && !played.answer_given) {
        played.answer_given = true;
        return *played.setup.sound_answer;
    }
    if (played.escape_due) return key_escape;
    for (;;) {
        if (played.host.key_waiting()) {
            const std::uint8_t key = played.host.take_key();
            if (key == key_escape && !at_prompt()) played.end = ShowEnd::user_left;
            return key;
        }
        if (at_prompt() && (host_cannot_go_on() || played.host.keys_ended())) {
            // Silence, then ESC at the first pass: the program leaves through
            // its own shut-down.
            played.end = ShowEnd::no_answer;
            played.escape_due = true;
            return '0';
        }
        if (!at_prompt() && host_cannot_go_on()) {
            played.end = ShowEnd::host_ended;
            return key_escape;
        }
        if (at_prompt()) played.host.wait_for_key();
        else played.host.wait(timer_interrupts_taken());
    }
}

void end_with(ShowEnd end) {
    played.end = end;
    played.escape_due = true;
}

void serve(const PlayerRequest& request) {
    switch (request.kind) {
        case PlayerRequest::toggle_pause: hold(!played.paused); break;
        case PlayerRequest::step:
            if (played.paused) played.host.step_clock();
            break;
        case PlayerRequest::seek:
            if (!played.setup.seekable) break;
            played.sought_tick = request.tick;
            end_with(ShowEnd::seek);
            break;
    }
}

// While paused, keys are the player's: ESC ends the show, "." steps a tick,
// the others (a key without a character is two bytes) count for nothing.
void take_key_while_paused() {
    const std::uint8_t key = played.host.take_key();
    if (key == key_escape) end_with(ShowEnd::user_left);
    else if (key == step_key) played.host.step_clock();
    else if (key == 0 && played.host.key_waiting()) played.host.take_key();
}

// Between passes: a key to read (true), or the next tick's frame to draw. A
// request is served once the frame of every tick taken so far is drawn.
bool next_key_or_tick() {
    for (;;) {
        const std::uint64_t taken = timer_interrupts_taken();
        if (!played.paused && played.host.key_waiting()) {
            // The frame of a tick that came with it is drawn in the key's pass.
            played.ticks_seen = taken;
            return true;
        }
        if (taken != played.ticks_seen) {
            played.ticks_seen = taken;
            return false;
        }
        // A seek ends the run: the requests after it are the next run's.
        while (!played.escape_due)
            if (const auto request = played.host.take_request()) serve(*request);
            else break;
        if (played.escape_due) return true;
        if (played.paused && played.host.key_waiting()) {
            take_key_while_paused();
            continue;
        }
        if (host_cannot_go_on()) {
            end_with(ShowEnd::host_ended);
            return true;
        }
        played.host.wait(played.ticks_seen);
    }
}

bool key_pending_in_show() {
    if (played.escape_due) return true;
    if (!played.live) {
        if (!played.first_pass_started) {
            // The first pass draws before any tick; keys typed before it are
            // taken in it, unless the show starts further on.
            played.first_pass_started = true;
            return played.setup.start_tick == 0 && played.host.key_waiting();
        }
        if (timer_interrupts_taken() < played.setup.start_tick) {
            raise_timer_interrupt();
            return false;
        }
        go_live();
    }
    played.host.show_page();
    return next_key_or_tick();
}

void install(const ShowHost& host, const ShowSetup& setup, bool played_again) {
    played = Played{};
    played.host = host;
    played.setup = setup;
    played.played_again = played_again;
    paused_now.store(false);
    install_backend({console_write_to_host, read_key, key_pending_in_show, enter_text_mode_of_host});
}

}  // namespace

void install_show(const ShowHost& host, const ShowSetup& setup) { install(host, setup, false); }

ShowEnd finish_show() {
    // A show that ended in the start point's own pass never asked again.
    if (!played.live && played.first_pass_started && played.end != ShowEnd::no_answer &&
        timer_interrupts_taken() == played.setup.start_tick)
        go_live();
    if (played.live && (played.end == ShowEnd::over || played.end == ShowEnd::user_left)) played.host.show_page();
    played.paused_at_end = played.paused;
    if (played.paused) hold(false);
    if (played.live) played.host.stop_clock();
    return played.end;
}

std::uint64_t sought_tick() { return played.sought_tick; }

ShowEnd play_show(const ShowHost& host, ShowSetup setup, void (*program)()) {
    keep_show_memory();
    for (bool again = false;; again = true) {
        install(host, setup, again);
        program();
        const ShowEnd end = finish_show();
        if (end != ShowEnd::seek) return end;
        setup.sound_answer = static_cast<std::uint8_t>('0' + sound_choice);
        setup.start_tick = played.sought_tick;
        setup.start_paused = played.paused_at_end;
        if (setup.seeking) setup.seeking(setup.start_tick);
        restore_show_memory();
        power_cycle_machine();
    }
}

bool show_paused() { return paused_now.load(); }

std::uint64_t show_position_tick() { return timer_ticks.load(); }

}  // namespace intro::host
