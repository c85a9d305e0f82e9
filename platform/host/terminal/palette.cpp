/*
 * Works out two strings for the terminal, one that loads the VGA's sixteen colours into its
 * palette and one that puts the old colours back. The terminfo description is tried first; if it
 * gives no usable change, the question is written out and the keyboard's bytes are sorted into
 * colour answers and typed keys until the device attributes arrive, the input closes or time runs
 * out. PaletteAnswers carries the state between pieces of input, so finish_answers must run before
 * its typed bytes go back to the keyboard. Either way the result is complete for all sixteen
 * entries or absent.
 */
#include "platform/host/terminal/palette.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/host/terminal/colours.h"
#include "platform/host/terminal/keys.h"
#include "platform/host/terminal/tty.h"
#include "platform/pc/vga_palette.h"

namespace intro::host {

namespace {

constexpr char escape = '\x1b';
constexpr char bell = '\x07';
// Longer than any answer: a sequence this long that has not ended is no answer.
constexpr std::size_t longest_answer = 128;

// Whether a filled-in capability is escape sequences alone (an ESC first, no
// control bytes but ESC and BEL): what colour capabilities hold, and all that
// is ever sent from the description.
bool one_sequence(std::string_view bytes) {
    return !bytes.empty() && bytes[0] == escape && std::ranges::all_of(bytes, [](char byte) {
        return (byte >= 0x20 && byte <= 0x7E) || byte == escape || byte == bell;
    });
}

// terminfo's colour components run to 1000; the smallest value that the
// capability's own arithmetic (component * 255 / 1000) turns back into `value`.
int per_mille(std::uint8_t value) { return (value * 1000 + 254) / 255; }

std::string osc_4(int entry, ReportedColour colour) {
    char bytes[48];
    std::snprintf(bytes, sizeof bytes, "\x1b]4;%d;rgb:%04x/%04x/%04x\x07", entry, colour.red, colour.green,
                  colour.blue);
    return bytes;
}

ReportedColour sixteen_bits(const Rgb& rgb) {
    // Repeats the byte in both halves, so the ends of the range are kept: 0xAA becomes 0xAAAA and
    // 0xFF becomes 0xFFFF.
    constexpr auto widen = [](std::uint8_t value) { return static_cast<std::uint16_t>(value * 0x101); };
    return {widen(rgb.red), widen(rgb.green), widen(rgb.blue)};
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One component of "rgb:R/G/B": one to four hex digits, scaled to 16 bits.
std::optional<std::uint16_t> component(std::string_view digits) {
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        const int digit = hex_digit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    const unsigned largest = (1u << (4 * digits.size())) - 1;
    // Scales by the largest value of that many digits, rounded to nearest: "8" gives 0x8888, "80"
    // gives 0x8080 and "f" gives 0xFFFF. Four digits at their largest still fit 32 bits unsigned.
    return static_cast<std::uint16_t>((value * 0xFFFFu + largest / 2) / largest);
}

// "4;ENTRY;rgb:R/G/B", the body of an OSC 4 answer, into its entry.
void read_colour_report(PaletteAnswers& answers, std::string_view body) {
    if (!body.starts_with("4;")) return;
    body.remove_prefix(2);
    int entry = 0;
    std::size_t at = 0;
    while (at < body.size() && at < 3 && body[at] >= '0' && body[at] <= '9') entry = entry * 10 + (body[at++] - '0');
    // At most three digits were taken, so entry cannot overflow; a fourth fails the ";rgb:" test.
    // For "12;rgb:" at is 2, and 7 characters are dropped below.
    if (at == 0 || entry >= 16 || !body.substr(at).starts_with(";rgb:")) return;
    body.remove_prefix(at + 5);
    std::uint16_t parts[3];
    for (int part = 0; part < 3; ++part) {
        // The last part takes all that is left, so a fourth component leaves a '/' in it and
        // component() refuses the report.
        const std::size_t end = part == 2 ? body.size() : body.find('/');
        if (end == std::string_view::npos) return;
        const std::optional<std::uint16_t> value = component(body.substr(0, end));
        if (!value) return;
        parts[part] = *value;
        // For the last part end is the size already, and removing one more than that would be
        // undefined.
        body.remove_prefix(std::min(end + 1, body.size()));
    }
    answers.entries[entry] = ReportedColour{parts[0], parts[1], parts[2]};
}

}  // namespace

std::optional<PaletteChange> change_by_description(const ColourChanging& description) {
    if (!description.changeable || description.initialize.empty() || !one_sequence(description.original))
        return std::nullopt;
    PaletteChange change{.set = {}, .restore = description.original};
    for (std::uint8_t colour = 0; colour < 16; ++colour) {
        const Rgb& rgb = vga_palette[colour];
        // The entry number is the terminal's, not the VGA's. A component of 170 is passed as 667,
        // since 667 * 255 / 1000 is 170 again while 666 gives 169.
        const std::string entry = with_parameters(description.initialize, ansi_colour_of(colour), per_mille(rgb.red),
                                                  per_mille(rgb.green), per_mille(rgb.blue));
        // One unusable entry gives up the whole change, so a palette is never set in part.
        if (!one_sequence(entry)) return std::nullopt;
        change.set += entry;
    }
    return change;
}

const std::string_view palette_question =
    "\x1b]4;0;?\x07\x1b]4;1;?\x07\x1b]4;2;?\x07\x1b]4;3;?\x07\x1b]4;4;?\x07\x1b]4;5;?\x07\x1b]4;6;?\x07"
    "\x1b]4;7;?\x07\x1b]4;8;?\x07\x1b]4;9;?\x07\x1b]4;10;?\x07\x1b]4;11;?\x07\x1b]4;12;?\x07\x1b]4;13;?\x07"
    "\x1b]4;14;?\x07\x1b]4;15;?\x07\x1b[c";

// Bytes join what was pending, whole sequences are consumed from the front, and an unfinished one
// stays to be scanned again from its ESC with the next piece.
void read_answers(PaletteAnswers& answers, std::string_view bytes) {
    if (answers.attributes_seen) {
        answers.typed += bytes;
        return;
    }
    std::string& pending = answers.pending;
    pending += bytes;
    std::size_t at = 0;
    while (at < pending.size() && !answers.attributes_seen) {
        if (pending[at] != escape) {
            answers.typed += pending[at++];
            continue;
        }
        if (at + 1 == pending.size()) break;  // an ESC at the end may begin an answer: the next piece says
        const char kind = pending[at + 1];
        if (kind == ']') {
            // An operating system command, ended by BEL or ST (ESC \).
            std::size_t end = at + 2;
            // An ESC that is the last byte so far does not end the command: its backslash may come
            // with the next piece.
            while (end < pending.size() && pending[end] != bell &&
                   !(pending[end] == escape && end + 1 < pending.size() && pending[end + 1] == '\\'))
                ++end;
            if (end >= pending.size()) {
                if (pending.size() - at > longest_answer) at = pending.size();  // no answer: dropped
                break;
            }
            read_colour_report(answers, std::string_view(pending).substr(at + 2, end - at - 2));
            at = end + (pending[end] == bell ? 1 : 2);
        } else if (kind == '[') {
            std::size_t end = at + 2;
            while (end < pending.size() && !(pending[end] >= 0x40 && pending[end] <= 0x7E)) ++end;
            if (end >= pending.size()) break;
            // The '?' lies below 0x40, so it does not end the scan above, and "ESC [ ? 6 c" is
            // taken whole as the attributes.
            if (pending[at + 2] == '?' && pending[end] == 'c') answers.attributes_seen = true;
            else answers.typed.append(pending, at, end + 1 - at);  // a key: an arrow, F5...
            at = end + 1;
        } else {
            // Only the ESC is consumed here; the byte after it is looked at afresh, as it may be
            // an ESC that begins an answer.
            answers.typed += pending[at++];  // ESC and a key: Alt with it
        }
    }
    pending.erase(0, at);
    // What follows the attributes in the same piece is typed input, added last to keep its order.
    if (answers.attributes_seen) {
        answers.typed += pending;
        pending.clear();
    }
}

void finish_answers(PaletteAnswers& answers) {
    if (!answers.pending.starts_with("\x1b]")) answers.typed += answers.pending;
    answers.pending.clear();
}

std::optional<PaletteChange> change_by_answers(const PaletteAnswers& answers) {
    if (!answers.attributes_seen) return std::nullopt;
    PaletteChange change;
    for (std::uint8_t colour = 0; colour < 16; ++colour) {
        const std::uint8_t entry = ansi_colour_of(colour);
        // Without the old colour of an entry there would be nothing to restore it from.
        if (!answers.entries[entry]) return std::nullopt;
        change.set += osc_4(entry, sixteen_bits(vga_palette[colour]));
        change.restore += osc_4(entry, *answers.entries[entry]);
    }
    return change;
}

std::optional<PaletteChange> vga_palette_change() {
    if (std::optional<PaletteChange> change = change_by_description(colour_changing_in_terminfo())) return change;
    write_all(palette_question.data(), palette_question.size());
    PaletteAnswers answers;
    // One deadline for the whole exchange, so keys typed meanwhile do not prolong the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer_wait_ms);
    // A closed keyboard returns at once from each read, so without this test the loop would spin
    // until the deadline.
    while (!answers.attributes_seen && !keyboard_closed()) {
        const auto left_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // Must come before the read: a timeout of -1 would wait for ever.
        if (left_ms <= 0) break;
        read_keyboard(static_cast<int>(left_ms));
        read_answers(answers, take_keyboard_bytes());
    }
    finish_answers(answers);
    // Done whether or not the answers suffice, so keys typed during the wait are kept even when
    // the palette stays as it is.
    return_keyboard_bytes(answers.typed);
    return change_by_answers(answers);
}

}  // namespace intro::host
