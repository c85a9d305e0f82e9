#include "platform/host/window/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/host/output_file.h"
#include "platform/host/shared_library.h"

namespace intro::host {

namespace {

// The Xlib functions the window calls itself, from the libX11 that SDL's
// X11 driver uses.
struct XlibTable {
    decltype(&::XSetErrorHandler) XSetErrorHandler;
    decltype(&::XSetIOErrorHandler) XSetIOErrorHandler;
};

constexpr const char* xlib_sonames[] = {"libX11.so.6"};

bool look_up_all(SharedLibraries& from, XlibTable& table) {
    return from.look_up(table.XSetErrorHandler, "XSetErrorHandler") &&
           from.look_up(table.XSetIOErrorHandler, "XSetIOErrorHandler");
}

int status_when_lost = 1;
std::atomic<bool> display_gone{false};

// Xlib allows no return from here. Only what is safe anywhere: the line
// written straight, the files unlinked, _exit(). The window's thread and
// the show's (waking it through SDL's second connection) may both find the
// display gone: the second waits for the first to end the process.
int display_lost(Display*) {
    if (display_gone.exchange(true))
        for (;;) ::pause();
    static const char line[] = "intro: the display went away\n";
    (void)!::write(STDERR_FILENO, line, sizeof line - 1);
    remove_unfinished_outputs();
    ::_exit(status_when_lost);
}

// The first refusal, written once by whichever thread's Xlib call read it.
enum : int { no_fault, writing_fault, fault_written };
std::atomic<int> fault_state{no_fault};
char fault_text[96];

int request_refused(Display*, XErrorEvent* error) {
    // SDL wakes its waiting thread through a second connection; the window
    // may be gone by the time the server reads that request.
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    int expected = no_fault;
    if (!fault_state.compare_exchange_strong(expected, writing_fault)) return 0;
    std::snprintf(fault_text, sizeof fault_text, "the X server refused request %u.%u (error %u)",
                  unsigned{error->request_code}, unsigned{error->minor_code}, unsigned{error->error_code});
    fault_state.store(fault_written);
    return 0;
}

}  // namespace

void handle_x11_errors(int exit_status_if_display_lost) {
    static const SharedLibraryTable<XlibTable> xlib(xlib_sonames, look_up_all);
    std::string reason;
    const XlibTable* table = xlib.get(reason);
    if (!table) return;
    status_when_lost = exit_status_if_display_lost;
    table->XSetErrorHandler(request_refused);
    table->XSetIOErrorHandler(display_lost);
}

std::string x11_fault() { return fault_state.load() == fault_written ? fault_text : ""; }

}  // namespace intro::host
