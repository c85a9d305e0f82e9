// What a host supplies to play the show, and the rules every host keeps,
// kept once behind it (show_host.cpp). The terminal, the window, the page and
// headless each fill in a ShowHost; a new host is that table and nothing more.
//
// The rules:
//   - The prompt's answer given in advance (--sound) is the first key read.
//   - The show's first pass draws before any tick; after it, one frame per
//     tick of the host's clock.
//   - The passes before the start point (tick 0 without one) are played on
//     the virtual clock, one tick a pass, and none of them is shown; then the
//     host's clock starts, its next tick one tick period after the start
//     point's frame, and `joined` runs (the speakers join there).
//   - A host that can no longer go on (its window closed, its input gone at
//     the prompt, a limit reached) and a run whose outputs failed end the
//     show as the user would: "0" at the prompt, ESC during the show.
//   - After the last pass its page is shown too, unless the host ended it.
//   - The player's requests (pause, a step, a seek) are served between
//     passes, in the one place where the show waits for its next tick; the
//     show never learns of them. While paused the host's clock is held and
//     the sound silent; "." steps one tick, ESC ends the show, other keys
//     count for nothing. A seek plays the show again from the sought tick,
//     in the same process, as a fresh program would (play_show).
#pragma once
#include <cstdint>
#include <optional>

namespace intro::host {

struct PlayerRequest {
    enum Kind : std::uint8_t { toggle_pause, step, seek } kind = toggle_pause;
    std::uint64_t tick = 0;  // where a seek goes
};

struct ShowHost {
    // The DOS console's text before the show's text mode (code page 437).
    void (*console_write)(const char* text);
    // The show set its text mode: the host's screen shows the text page.
    void (*enter_text_mode)();
    // After every pass shown: the text page, the cursor, the blink as they are.
    void (*show_page)();
    // At the prompt, before any clock runs: returns once a key is waiting or
    // no key can come.
    void (*wait_for_key)();
    // During the show: returns once a tick after `ticks_seen` has been taken,
    // a key or a request is waiting, or the host can no longer go on. A host
    // with no clock of its own raises the next tick here: the virtual clock.
    void (*wait)(std::uint64_t ticks_seen);
    // A keystroke byte is waiting (a key without a character is 0, then its
    // scan code), and the next one.
    bool (*key_waiting)();
    std::uint8_t (*take_key)();
    // The player's next request, from the host's own controls.
    std::optional<PlayerRequest> (*take_request)();
    // The host can no longer go on (its window closed, its limit reached).
    bool (*ended)();
    // No key can come any more (its input closed): the prompt has no answer.
    bool (*keys_ended)();
    // The host's clock starts (its next tick falls due one tick period from
    // now) and stops (after the program has returned).
    void (*start_clock)();
    void (*stop_clock)();
    // The clock held (no tick falls due) and let go again, its next tick one
    // tick period from then; and one tick raised at once while it is held.
    void (*hold_clock)(bool held);
    void (*step_clock)();
};

struct ShowSetup {
    std::optional<std::uint8_t> sound_answer;  // answers the prompt in advance
    std::uint64_t start_tick = 0;              // the first frame shown
    bool start_paused = false;                 // held at that frame until the player lets it go
    void (*joined)() = nullptr;                // at the start point's frame, after the clock starts
    bool (*outputs_failed)() = nullptr;        // the run can no longer write what was asked
    // The sound held silent, cleanly, and let go again.
    void (*sound_held)(bool held) = nullptr;
    // Seeking is allowed. `seeking` runs before the show is played again
    // from `tick` (the machine still as the last run left it): the sound's
    // sinks end what they made and start again there.
    bool seekable = false;
    void (*seeking)(std::uint64_t tick) = nullptr;
};

enum class ShowEnd {
    over,        // the show ran to its end
    user_left,   // ESC from the user during the show
    host_ended,  // the host ended it during the show
    no_answer,   // the host ended it at the prompt: no key could answer it
    seek,        // the player asked for another moment (sought_tick)
};

// Installs the backend that plays the show on `host`.
void install_show(const ShowHost& host, const ShowSetup& setup);
// After the program has returned: the last page shown, the clock stopped,
// and how the show ended.
ShowEnd finish_show();
// Where a seek asked to go.
std::uint64_t sought_tick();

// Plays `program` on `host` (install_show, the program, finish_show), and
// after each seek again from the sought tick, in the same process: the
// show's memory put back as it was loaded and the machine power-cycled, the
// prompt answered as before, paused if it was, nothing shown until there.
ShowEnd play_show(const ShowHost& host, ShowSetup setup, void (*program)());

// For the host's controls, from any thread.
bool show_paused();
// The show's position: the tick of an uninterrupted run whose frame is on
// the page (skips count as the ticks they jump).
std::uint64_t show_position_tick();

}  // namespace intro::host
