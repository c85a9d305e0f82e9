#include "platform/host/terminal/terminfo.h"

#include <term.h>

#include "platform/host/terminal/tty.h"

namespace intro::host {

namespace {

// tigetstr's answer for a capability that is absent (null) or no string (-1).
std::string string_capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};  // NOLINT(performance-no-int-to-ptr)
    return value;
}

}  // namespace

ColourChanging colour_changing_in_terminfo() {
    int error = 0;
    // Zero is curses' OK, which <term.h> leaves to <curses.h> and its many macros.
    if (setupterm(nullptr, tty_output_fd, &error) != 0) return {};
    ColourChanging found{.changeable = tigetflag("ccc") > 0,
                         .initialize = string_capability("initc"),
                         .original = string_capability("oc")};
    del_curterm(cur_term);
    return found;
}

std::string with_parameters(const std::string& capability, int first, int second, int third, int fourth) {
    const char* filled = tiparm(capability.c_str(), first, second, third, fourth);
    return filled ? filled : "";
}

}  // namespace intro::host
