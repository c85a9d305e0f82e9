// What the terminal's own description in the terminfo database says about
// changing its colours. Apart from the rest: <term.h> makes a macro of
// every capability's name.
#pragma once
#include <string>

namespace intro::host {

struct ColourChanging {
    bool changeable = false;  // ccc: the terminal's colours can be redefined
    std::string initialize;   // initc: colour %p1 becomes red, green, blue %p2-%p4 (of 1000)
    std::string original;     // oc: every colour back to the terminal's own
};

// The entry of the terminal TERM names; nothing said when the database has none.
ColourChanging colour_changing_in_terminfo();
// A capability's parameters filled in by the terminfo library; empty when
// the capability cannot take them.
std::string with_parameters(const std::string& capability, int first, int second, int third, int fourth);

}  // namespace intro::host
