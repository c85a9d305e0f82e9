// The show in the terminal the user sits at: raw keys in, the text page out
// as coloured code page 437 glyphs, on the wall clock's ticks.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/start_point.h"
#include "platform/host/terminal/colours.h"

namespace intro::host {

struct TerminalSetup {
    std::optional<std::uint8_t> sound_answer;  // answers the prompt in advance
    std::optional<ColourDepth> colours;         // else from COLORTERM and TERM
    // The show from there: the wall clock starts at its frame.
    std::optional<StartPoint> start;
};

// Why the show cannot be played here (standard output not a terminal, a
// terminal that has no cursor movement or colours, no keyboard); empty when
// it can.
std::string terminal_refusal();
// Takes the terminal (raw input, signal handlers that give it back),
// installs the backend and starts the wall clock (from a start point: at
// the start point's frame, with the timer's interrupts till then played on
// the virtual clock and nothing shown). Returns false with a
// message on stderr when the terminal cannot be set up. An output that fails
// during the show ends it, as ESC would.
bool install_terminal(const TerminalSetup& setup);
// Stops the wall clock and gives the terminal back exactly as it was found.
void finish_terminal();

}  // namespace intro::host
