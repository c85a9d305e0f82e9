// The VGA's sixteen text colours in the terminal's SGR colour codes, at the
// depth the terminal offers.
#pragma once
#include <cstdint>
#include <string>

namespace intro::host {

enum class ColourDepth { truecolour, cube256, ansi16 };

// COLORTERM "truecolor" or "24bit": 24-bit; a TERM with "256color": the
// 256-colour cube; else the sixteen ANSI colours. Either may be null.
ColourDepth colour_depth_from_environment(const char* colorterm, const char* term);
// The entry of the terminal's sixteen (SGR 30-37, 90-97) that shows VGA
// colour 0-15: ANSI numbers run red, green, yellow, blue...; the VGA's blue,
// green, cyan, red...
std::uint8_t ansi_colour_of(std::uint8_t colour);
// The SGR parameters of colour index 0-15 as foreground or background.
std::string sgr_colour(ColourDepth depth, std::uint8_t colour, bool background);

// Every colour's parameters at one depth, made once: a frame of noise changes
// colour at almost every cell.
struct ColourCodes {
    std::string foreground[16];
    std::string background[16];
};
ColourCodes make_colour_codes(ColourDepth depth);

// The colours the terminal writes in after the last SGR sent; -1: its own
// default, after a reset. Unknown until the first reset is sent.
struct ShownColours {
    int foreground = -1, background = -1;
    bool blink = false;
    bool known = false;
};

}  // namespace intro::host
