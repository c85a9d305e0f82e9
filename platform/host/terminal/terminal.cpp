#include "platform/host/terminal/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/host/cp437.h"
#include "platform/host/output_file.h"
#include "platform/host/terminal/keys.h"
#include "platform/host/terminal/screen.h"
#include "platform/host/terminal/tty.h"
#include "platform/host/wall_clock.h"
#include "platform/pc/machine.h"

namespace intro::host {

namespace {

struct Terminal {
    std::optional<std::uint8_t> sound_answer;
    std::uint64_t interrupts_seen = 0;
    bool first_pass_started = false;
    bool console_line_open = false;
    // An output failed during the show: ESC, the user's own way out, ends it.
    bool escape_for_failed_output = false;
    void (*start_point_reached)() = nullptr;
} terminal;

void terminal_console_write(const char* text) {
    const std::string utf8 = console_text_to_utf8(text);
    if (!utf8.empty()) terminal.console_line_open = utf8.back() != '\n';
    write_all(utf8);
}

bool next_key(bool wait) {
    for (;;) {
        if (key_waiting()) return true;
        if (!wait || keyboard_closed()) return false;
        read_keyboard(-1);
    }
}

std::uint8_t terminal_key_read() {
    if (terminal.sound_answer) {
        const std::uint8_t answer = *terminal.sound_answer;
        terminal.sound_answer.reset();
        return answer;
    }
    if (terminal.escape_for_failed_output) return key_escape;
    if (!next_key(true)) {
        // Only the prompt reads without asking first: nothing can answer it now.
        give_tty_back();
        remove_unfinished_outputs();
        std::fputs("intro: input closed before the sound choice; give --sound on or --sound off\n", stderr);
        std::_Exit(2);
    }
    return take_key();
}

bool terminal_key_pending() {
    if (screen_taken()) present_page();
    for (;;) {
        if (an_output_failed()) {
            terminal.escape_for_failed_output = true;
            return true;
        }
        if (next_key(false)) return true;
        // The first pass draws before any tick; after it, a tick since the
        // last look lets the main loop draw the next frame.
        const std::uint64_t taken = timer_interrupts_taken();
        if (!terminal.first_pass_started || taken != terminal.interrupts_seen) {
            terminal.first_pass_started = true;
            terminal.interrupts_seen = taken;
            return false;
        }
        pollfd watch[2] = {{wake_fd(), POLLIN, 0}, {keyboard_fd(), POLLIN, 0}};
        const nfds_t watched = keyboard_closed() ? 1 : 2;
        if (::poll(watch, watched, -1) < 0 && errno != EINTR) return false;
        drain_wakes();
        if (screen_taken() && redraw_requested()) present_page();
        if (watched == 2 && watch[1].revents != 0) read_keyboard(0);
    }
}

void terminal_enter_text_mode() {
    take_screen();
    request_redraw();
    present_page();
}

void start_clock() {
    on_timer_interrupt(wake_main_loop);
    start_wall_clock();
}

// The start point's frame is drawn: the next tick falls due one tick period
// from now, and key_pending shows the frame.
void go_live_at_start_point() {
    terminal.first_pass_started = true;
    terminal.interrupts_seen = timer_interrupts_taken();
    if (terminal.start_point_reached) terminal.start_point_reached();
    start_clock();
}

}  // namespace

std::string terminal_refusal() {
    if (!::isatty(tty_output_fd)) return "standard output is not a terminal; use --headless to run without one";
    const char* term = std::getenv("TERM");
    if (term && std::string_view(term) == "dumb")
        return "TERM=dumb: this terminal has no cursor movement or colours to show the picture with; "
               "use --headless to run without one";
    if (!keyboard_available()) return "no terminal to read the keys from";
    return {};
}

bool install_terminal(const TerminalSetup& setup) {
    terminal = Terminal{};
    terminal.sound_answer = setup.sound_answer;
    prepare_screen(setup.colours ? *setup.colours
                                 : colour_depth_from_environment(std::getenv("COLORTERM"), std::getenv("TERM")));
    open_keyboard();
    on_stop_and_continue(hold_wall_clock, resume_wall_clock);
    if (!take_tty()) return false;
    const Backend backend{terminal_console_write, terminal_key_read, terminal_key_pending, terminal_enter_text_mode};
    if (setup.start) {
        terminal.start_point_reached = setup.start->reached;
        install_from_start_point(backend, setup.start->tick, go_live_at_start_point);
    } else {
        install_backend(backend);
        start_clock();
    }
    return true;
}

void finish_terminal() {
    reach_start_point_at_end();
    stop_wall_clock();
    on_timer_interrupt(nullptr);
    const bool had_screen = screen_taken();
    release_tty();
    // The console text the show left ends mid-line; the shell's prompt starts on a fresh one.
    if (had_screen || terminal.console_line_open) write_all("\r\n", 2);
}

}  // namespace intro::host
