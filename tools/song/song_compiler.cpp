// Turns the song's tracker text into the stored pattern table.
//
//   song_compiler SONG.txt OUT.cpp
//
// The text holds six "pattern N" sections of 64 rows; each row is its row
// number and four cells "NOTE LEVEL INSTR EFFECT" separated by "|". Any
// mistake stops the build with the line that holds it.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/source_text.h"

namespace {

constexpr int pattern_count = 6;
constexpr int rows_per_pattern = 64;
constexpr int channel_count = 4;
constexpr int fnum_entries = 48;
constexpr int instrument_count = 3;
constexpr std::uint8_t none = 0xFF;

struct Cell {
    std::uint8_t block = none, note = none, level = none, instrument = none, effect = 0;
};
using Pattern = std::array<std::array<Cell, channel_count>, rows_per_pattern>;

using source_text::fail;
using source_text::line_number;
using source_text::source_name;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    fail(std::string("not a hex digit: '") + c + "'");
}

std::uint8_t hex_byte(const std::string& text) {
    if (text.size() != 2) fail("expected two hex digits, got '" + text + "'");
    return static_cast<std::uint8_t>(hex_digit(text[0]) * 16 + hex_digit(text[1]));
}

// "C-3", "D#2": semitone name and block. The table's second octave (entries
// 12-23) holds every note; the block byte carries the octave.
void parse_note(const std::string& text, Cell& cell) {
    if (text == "---") return;
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    if (text.size() != 3) fail("bad note '" + text + "'");
    int semitone = -1;
    for (int i = 0; i < 12; ++i)
        if (text.compare(0, 2, names[i]) == 0) semitone = i;
    if (semitone < 0) fail("bad note name '" + text + "'");
    const int block = text[2] - '0';
    if (block < 0 || block > 7) fail("bad block in '" + text + "'");
    cell.block = static_cast<std::uint8_t>(block * 4);
    cell.note = static_cast<std::uint8_t>(12 + semitone);
}

Cell parse_cell(const std::string& text) {
    std::istringstream fields(text);
    std::string note, level, instrument, effect, extra;
    if (!(fields >> note >> level >> instrument >> effect) || (fields >> extra))
        fail("a cell is NOTE LEVEL INSTR EFFECT: '" + text + "'");
    Cell cell;
    parse_note(note, cell);
    if (level != "..") cell.level = hex_byte(level);
    if (instrument != ".") {
        if (instrument.size() != 1 || instrument[0] < '0' || instrument[0] >= '0' + instrument_count)
            fail("bad instrument '" + instrument + "'");
        cell.instrument = static_cast<std::uint8_t>(instrument[0] - '0');
    }
    cell.effect = hex_byte(effect);
    if ((cell.effect & 0xF0) == 0xA0 && cell.note != none && cell.note + (cell.effect & 0x0F) >= fnum_entries)
        fail("arpeggio goes past the F-number table");
    return cell;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<Pattern> read_song(std::istream& in) {
    std::vector<Pattern> patterns;
    int next_row = rows_per_pattern;
    std::string line;
    while (std::getline(in, line)) {
        ++line_number;
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("pattern ", 0) == 0) {
            if (next_row != rows_per_pattern) fail("previous pattern has fewer than 64 rows");
            if (std::atoi(line.c_str() + 8) != static_cast<int>(patterns.size())) fail("patterns must be numbered 0, 1, 2, ...");
            patterns.emplace_back();
            next_row = 0;
            continue;
        }
        if (patterns.empty()) fail("row before the first pattern");
        if (next_row == rows_per_pattern) fail("more than 64 rows");
        std::istringstream row(line);
        std::string number;
        row >> number;
        if (number.size() != 2 || std::atoi(number.c_str()) != next_row) fail("expected row " + std::to_string(next_row));
        std::string rest;
        std::getline(row, rest);
        std::istringstream cells(rest);
        std::string cell_text;
        int channel = 0;
        while (std::getline(cells, cell_text, '|')) {
            if (channel == channel_count) fail("more than four cells");
            patterns.back()[next_row][channel++] = parse_cell(trimmed(cell_text));
        }
        if (channel != channel_count) fail("fewer than four cells");
        ++next_row;
    }
    if (next_row != rows_per_pattern) fail("last pattern has fewer than 64 rows");
    if (patterns.size() != pattern_count) fail("the song has six patterns");
    return patterns;
}

std::string byte_text(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: song_compiler SONG.txt OUT.cpp\n");
        return 2;
    }
    source_name = argv[1];
    std::ifstream in(argv[1]);
    if (!in) fail("cannot read");
    const std::vector<Pattern> patterns = read_song(in);

    std::ostringstream out;
    out << "// Generated from data/song/song.txt by tools/song; do not edit.\n"
           "#include \"data/song.h\"\n\nnamespace intro {\n\n"
           "// [pattern][row][channel]: block, note, level, instrument, effect.\n"
           "const PatternCell song_patterns[6][64][4] = {\n";
    for (int p = 0; p < pattern_count; ++p) {
        out << "    {  // pattern " << p << "\n";
        for (int r = 0; r < rows_per_pattern; ++r) {
            out << "        {";
            for (const Cell& c : patterns[p][r])
                out << "{" << byte_text(c.block) << ", " << byte_text(c.note) << ", " << byte_text(c.level) << ", "
                    << byte_text(c.instrument) << ", " << byte_text(c.effect) << "}, ";
            out << "},  // row " << r << "\n";
        }
        out << "    },\n";
    }
    out << "};\n\n}  // namespace intro\n";
    std::ofstream file(argv[2]);
    file << out.str();
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
