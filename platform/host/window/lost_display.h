// When the X server goes away during a run (it ended, crashed, or the
// session closed), Xlib calls its fatal error handler, and after it calls
// exit(): the program's exit handlers would then run while the show's
// thread still does, and abort it. This handler says so in one line,
// removes the files of the run it cuts short and ends the process at once.
#pragma once
#include <string>

namespace intro::host {

// For SDL's X11 video driver (`driver`, as SDL names the current one); no
// other needs it. False, with the loader's reason, when libX11 cannot be
// reached.
bool end_run_if_display_lost(const std::string& driver, int exit_status, std::string& reason);

}  // namespace intro::host
