// The show in the terminal the user sits at: raw keys in, the text page out
// as coloured code page 437 glyphs, on the wall clock's ticks.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/show_host.h"
#include "platform/host/terminal/colours.h"

namespace intro::host {

struct TerminalSetup {
    ShowSetup show;                      // the prompt's answer, the start point
    std::optional<ColourDepth> colours;  // else from COLORTERM and TERM
    bool keep_palette = false;           // else sixteen colours are shown in the VGA's own
};

// Why the show cannot be played here (standard output not a terminal, a
// terminal that has no cursor movement or colours, no keyboard); empty when
// it can.
std::string terminal_refusal();
// Takes the terminal (raw input, signal handlers that give it back, at
// sixteen colours the VGA's palette where the terminal can change and give
// back its own) and installs the show on it (show_host.h), on the wall clock. Returns false
// with a message on stderr when the terminal cannot be set up.
bool install_terminal(const TerminalSetup& setup);
// Stops the wall clock and gives the terminal back exactly as it was found.
ShowEnd finish_terminal();

}  // namespace intro::host
