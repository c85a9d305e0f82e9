// The terminal device the show runs in: raw single-key input, the alternate
// screen for the text page and the palette it is shown in, and signal
// handlers that give all of them back on every way out, and take them again
// when a stopped show is continued.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace intro::host {

constexpr int tty_output_fd = 1;

// Where the keys come from: standard input when it is a terminal, else the
// controlling terminal, so that the terminal never echoes into the picture
// (`echo 1 | intro`). False when there is neither.
bool keyboard_available();

// Saves the terminal's modes, installs the signal handlers and switches the
// keyboard to single unechoed characters. Returns false, with a message on
// stderr, when the terminal cannot be set up.
bool take_tty();
// The keyboard's descriptor, once take_tty() has opened it.
int keyboard_fd();
// Called by the stop handler just before the show stops (Ctrl-Z) and by the
// continue handler once it goes on: so only what is safe in a signal
// handler. Set before take_tty().
void on_stop_and_continue(void (*stopping)(), void (*continued)());
// Moves output to the alternate screen, where the text page is drawn; the
// console text stays on the normal one.
void take_screen();
bool screen_taken();
// The terminal's colours for the show: `set` is written each time the
// screen is taken, `restore` each time it is given back, prepared here for
// the signal handlers. False, with nothing kept, when either is too long.
bool use_palette(std::string_view set, std::string_view restore);
// Puts the modes and the screen back exactly as they were found. Safe to
// call again and from a signal handler.
void give_tty_back();
// Gives the terminal back for the rest of the run: a stop or a continue no
// longer takes it again.
void release_tty();

// Writes all of `data`, going on after signals.
void write_all(const char* data, std::size_t length);
void write_all(const std::string& text);

// The whole screen must be drawn anew: the window changed size, the show was
// continued after a stop, or the screen was just taken. Set by the signal
// handlers; take_redraw_request() reads and clears it.
void request_redraw();
bool redraw_requested();
bool take_redraw_request();

// Wakes a main loop that waits in poll() on wake_fd(): from the tick thread
// and from signal handlers. drain_wakes() empties it again.
void wake_main_loop();
int wake_fd();
void drain_wakes();

}  // namespace intro::host
