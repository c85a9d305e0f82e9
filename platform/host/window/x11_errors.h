// Xlib's two kinds of error met as the window's own faults, rather than as
// Xlib's default, exit(), which runs the program's exit handlers under the
// running show and aborts it:
//   - the display goes away (the server ended or crashed, the session
//     closed): one line says so, the files of the run it cuts short are
//     removed, and the process ends at once (Xlib allows no return);
//   - the server refuses a request: the window ends the show with that as
//     its fault (x11_fault), except for SDL's wake-up sent to a window that
//     is being destroyed, which SDL sends knowing the server may refuse it
//     and which harms nothing.
// Installed before SDL opens the display, so that SDL's own handlers hand
// on to these and SDL puts these back when it lets the display go.
#pragma once
#include <string>

namespace intro::host {

// Nothing to do where there is no libX11: SDL cannot use X11 either.
void handle_x11_errors(int exit_status_if_display_lost);
// The first request the server refused since; empty when none.
std::string x11_fault();

}  // namespace intro::host
