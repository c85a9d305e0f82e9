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
#include "platform/host/show_host.h"
#include "platform/host/terminal/keys.h"
#include "platform/host/terminal/palette.h"
#include "platform/host/terminal/screen.h"
#include "platform/host/terminal/tty.h"
#include "platform/host/wall_clock.h"
#include "platform/pc/machine.h"

namespace intro::host {

namespace {

bool console_line_open = false;

void terminal_console_write(const char* text) {
    const std::string utf8 = console_text_to_utf8(text);
    if (!utf8.empty()) console_line_open = utf8.back() != '\n';
    write_all(utf8);
}

void terminal_enter_text_mode() {
    take_screen();
    request_redraw();
    present_page();
}

void terminal_show_page() {
    if (screen_taken()) present_page();
}

// Until a tick, a key or a signal: the tick thread and the signal handlers
// write to the wake pipe, so nothing that comes after the caller looked is
// missed.
void terminal_wait(std::uint64_t ticks_seen) {
    if (timer_interrupts_taken() != ticks_seen) return;
    pollfd watch[2] = {{wake_fd(), POLLIN, 0}, {keyboard_fd(), POLLIN, 0}};
    const nfds_t watched = keyboard_closed() ? 1 : 2;
    if (::poll(watch, watched, -1) < 0 && errno != EINTR) return;
    drain_wakes();
    if (screen_taken() && redraw_requested()) present_page();
    if (watched == 2 && watch[1].revents != 0) read_keyboard(0);
}

void terminal_wait_for_key() { read_keyboard(-1); }

// The terminal goes on without a keyboard once the show has its answer.
bool never() { return false; }

// The terminal's own stop is Ctrl-Z; it has no player.
std::optional<PlayerRequest> no_request() { return std::nullopt; }

void hold_clock(bool held) {
    if (held) hold_wall_clock();
    else resume_wall_clock();
}

void start_clock() {
    on_timer_interrupt(wake_main_loop);
    start_wall_clock();
}

void stop_clock() {
    stop_wall_clock();
    on_timer_interrupt(nullptr);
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
    console_line_open = false;
    const ColourDepth depth =
        setup.colours ? *setup.colours : colour_depth_from_environment(std::getenv("COLORTERM"), std::getenv("TERM"));
    prepare_screen(depth);
    open_keyboard();
    on_stop_and_continue(hold_wall_clock, resume_wall_clock);
    if (!take_tty()) return false;
    // The sixteen colours are the terminal's entries 0-15, whatever they hold;
    // the other depths name their colours exactly.
    std::optional<PaletteChange> palette;
    if (depth == ColourDepth::ansi16 && !setup.keep_palette) palette = vga_palette_change();
    if (!palette || !use_palette(palette->set, palette->restore)) use_palette({}, {});
    const ShowHost terminal{.console_write = terminal_console_write,
                            .enter_text_mode = terminal_enter_text_mode,
                            .show_page = terminal_show_page,
                            .wait_for_key = terminal_wait_for_key,
                            .wait = terminal_wait,
                            .key_waiting = key_waiting,
                            .take_key = take_key,
                            .take_request = no_request,
                            .ended = never,
                            .keys_ended = keyboard_closed,
                            .start_clock = start_clock,
                            .stop_clock = stop_clock,
                            .hold_clock = hold_clock,
                            .step_clock = [] { raise_timer_interrupt(); }};
    install_show(terminal, setup.show);
    return true;
}

ShowEnd finish_terminal() {
    const ShowEnd end = finish_show();
    const bool had_screen = screen_taken();
    release_tty();
    // The console text the show left ends mid-line; the shell's prompt starts on a fresh one.
    if (had_screen || console_line_open) write_all("\r\n", 2);
    return end;
}

}  // namespace intro::host
