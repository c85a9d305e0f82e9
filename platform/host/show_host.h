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
//   - Pause and seek are requests served between passes, in the one place
//     where the show waits for its next tick; the show never learns of them.
#pragma once
#include <cstdint>
#include <optional>

namespace intro::host {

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
    // a key is waiting or the host can no longer go on. A host with no clock
    // of its own raises the next tick here: the virtual clock.
    void (*wait)(std::uint64_t ticks_seen);
    // A keystroke byte is waiting (a key without a character is 0, then its
    // scan code), and the next one.
    bool (*key_waiting)();
    std::uint8_t (*take_key)();
    // The host can no longer go on (its window closed, its limit reached).
    bool (*ended)();
    // No key can come any more (its input closed): the prompt has no answer.
    bool (*keys_ended)();
    // The host's clock starts (its next tick falls due one tick period from
    // now) and stops (after the program has returned).
    void (*start_clock)();
    void (*stop_clock)();
};

struct ShowSetup {
    std::optional<std::uint8_t> sound_answer;  // answers the prompt in advance
    std::uint64_t start_tick = 0;              // the first frame shown
    void (*joined)() = nullptr;                // at the start point's frame, after the clock starts
    bool (*outputs_failed)() = nullptr;        // the run can no longer write what was asked
};

// Installs the backend that plays the show on `host`.
void install_show(const ShowHost& host, const ShowSetup& setup);

enum class ShowEnd {
    over,        // the show ran to its end
    user_left,   // ESC from the user during the show
    host_ended,  // the host ended it during the show
    no_answer,   // the host ended it at the prompt: no key could answer it
};
// After the program has returned: the last page shown, the clock stopped,
// and how the show ended.
ShowEnd finish_show();

}  // namespace intro::host
