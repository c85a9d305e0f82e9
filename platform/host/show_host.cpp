#include "platform/host/show_host.h"

#include "platform/console.h"
#include "platform/pc/machine.h"

namespace intro::host {

namespace {

struct Played {
    ShowHost host{};
    ShowSetup setup;
    bool answer_given = false;
    bool first_pass_started = false;
    bool live = false;  // the start point's frame is drawn and the host's clock runs
    std::uint64_t ticks_seen = 0;
    bool escape_due = false;  // the host or a failed output ends the show: ESC
    ShowEnd end = ShowEnd::over;
} played;

bool at_prompt() { return !text_mode_set(); }

bool host_cannot_go_on() {
    return played.host.ended() || (played.setup.outputs_failed && played.setup.outputs_failed());
}

// The start point's frame is drawn: from here on the host's clock and page.
void go_live() {
    played.live = true;
    played.ticks_seen = timer_interrupts_taken();
    if (played.setup.joined) played.setup.joined();
    played.host.start_clock();
}

// A show that has no answer shows nothing more on its way out.
bool showing() { return played.end != ShowEnd::no_answer; }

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

// Between passes: a key to read (true), or the next tick's frame to draw.
bool next_key_or_tick() {
    for (;;) {
        const std::uint64_t taken = timer_interrupts_taken();
        if (played.host.key_waiting()) {
            // The frame of a tick that came with it is drawn in the key's pass.
            played.ticks_seen = taken;
            return true;
        }
        if (taken != played.ticks_seen) {
            played.ticks_seen = taken;
            return false;
        }
        if (host_cannot_go_on()) {
            played.end = ShowEnd::host_ended;
            played.escape_due = true;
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

}  // namespace

void install_show(const ShowHost& host, const ShowSetup& setup) {
    played = Played{};
    played.host = host;
    played.setup = setup;
    install_backend({console_write_to_host, read_key, key_pending_in_show, enter_text_mode_of_host});
}

ShowEnd finish_show() {
    // A show that ended in the start point's own pass never asked again.
    if (!played.live && played.first_pass_started && played.end != ShowEnd::no_answer &&
        timer_interrupts_taken() == played.setup.start_tick)
        go_live();
    if (played.live && (played.end == ShowEnd::over || played.end == ShowEnd::user_left)) played.host.show_page();
    if (played.live) played.host.stop_clock();
    return played.end;
}

}  // namespace intro::host
