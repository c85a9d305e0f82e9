#include "platform/host/window/lost_display.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include "platform/host/output_file.h"
#include "platform/host/shared_library.h"

namespace intro::host {

namespace {

// The one Xlib function the window calls itself; the library is SDL's,
// already loaded by its X11 driver.
struct XlibTable {
    decltype(&::XSetIOErrorHandler) XSetIOErrorHandler;
};

constexpr const char* xlib_sonames[] = {"libX11.so.6"};

bool look_up_all(SharedLibraries& from, XlibTable& table) {
    return from.look_up(table.XSetIOErrorHandler, "XSetIOErrorHandler");
}

int status_when_lost = 1;

// Xlib allows no return from here. Only what is safe anywhere: the line
// written straight, the files unlinked, _exit().
int display_lost(Display*) {
    static const char line[] = "intro: the display went away\n";
    (void)!::write(STDERR_FILENO, line, sizeof line - 1);
    remove_unfinished_outputs();
    ::_exit(status_when_lost);
}

}  // namespace

bool end_run_if_display_lost(const std::string& driver, int exit_status, std::string& reason) {
    if (driver != "x11") return true;
    static const SharedLibraryTable<XlibTable> xlib(xlib_sonames, look_up_all);
    const XlibTable* table = xlib.get(reason);
    if (!table) return false;
    status_when_lost = exit_status;
    table->XSetIOErrorHandler(display_lost);
    return true;
}

}  // namespace intro::host
