// The VGA's own sixteen colours on a terminal of sixteen: its palette entries
// are set to them while the show has the screen, and given back on every way
// out. How is said by the terminal's description (terminfo); where that is
// silent, the terminal is asked, and changed only when it answers.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/terminal/terminfo.h"

namespace intro::host {

// What the terminal is sent: the VGA's colours, and its own back.
struct PaletteChange {
    std::string set;
    std::string restore;
};

// From the description alone, when it says that the colours can change, how,
// and how they go back.
std::optional<PaletteChange> change_by_description(const ColourChanging& description);

// The question for a terminal whose description is silent: each of its
// sixteen entries (OSC 4), then its device attributes (DA), which terminals
// answer whatever else they ignore, so that the end of the answers is seen.
extern const std::string_view palette_question;

// A colour as the terminal reports it, each component scaled to 16 bits.
struct ReportedColour {
    std::uint16_t red, green, blue;
};

// The answers to palette_question as they come in, in pieces of any size.
struct PaletteAnswers {
    std::optional<ReportedColour> entries[16];  // reported before the DA answer
    bool attributes_seen = false;               // the DA answer: the terminal has said all
    std::string typed;                          // bytes that answer nothing: keys
    std::string pending;                        // a sequence not yet whole
};
void read_answers(PaletteAnswers& answers, std::string_view bytes);
// The wait is over: a sequence left unfinished is keys, unless it began as an answer.
void finish_answers(PaletteAnswers& answers);
// When all sixteen entries were reported before the DA answer: the VGA's
// colours by OSC 4, and the reported ones back the same way.
std::optional<PaletteChange> change_by_answers(const PaletteAnswers& answers);

// How long a terminal may take to answer the question before it counts as
// one that answers nothing. Terminals answer at once; a second covers one
// reached over a network across the world, and a terminal that answers
// nothing costs that second once, at the start.
constexpr int answer_wait_ms = 1000;

// The description first, else the question, read from the keyboard (taken,
// so that nothing is echoed) until the DA answer or answer_wait_ms; the keys
// typed meanwhile stay the keyboard's. Nothing when the palette cannot be
// both set and given back.
std::optional<PaletteChange> vga_palette_change();

}  // namespace intro::host
