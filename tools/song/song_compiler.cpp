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
#include <sstream>
#include <string>
#include <vector>

#include "source_text.h"

namespace {

constexpr int pattern_count = 6;
constexpr std::size_t rows_per_pattern = 64;
constexpr std::size_t channel_count = 4;
constexpr int fnum_entries = 48;
constexpr int instrument_count = 3;
constexpr std::uint8_t none = 0xFF;

struct Cell {
    std::uint8_t block = none, note = none, level = none, instrument = none, effect = 0;
};
using Pattern = std::array<std::array<Cell, channel_count>, rows_per_pattern>;

using source_text::fail;
using source_text::hex_byte;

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

// Each row is its two-digit number and four cells separated by "|".
std::vector<Pattern> read_song(const std::string& path) {
    std::vector<Pattern> patterns;
    std::size_t next_row = rows_per_pattern;
    for (const source_text::Item& item : source_text::read_items(path)) {
        source_text::at_line(item.line);
        if (item.words.empty()) fail("a row starts with its number, not '|'");
        const std::string& first = item.words[0];
        if (first == "pattern") {
            if (next_row != rows_per_pattern) fail("previous pattern has fewer than 64 rows");
            if (item.words.size() < 2 || item.words[1] != std::to_string(patterns.size()))
                fail("patterns must be numbered 0, 1, 2, ...");
            patterns.emplace_back();
            next_row = 0;
            continue;
        }
        if (patterns.empty()) fail("row before the first pattern");
        if (next_row == rows_per_pattern) fail("more than 64 rows");
        if (first.size() != 2 || static_cast<std::size_t>(std::atoi(first.c_str())) != next_row)
            fail("expected row " + std::to_string(next_row));
        std::string rest;
        for (std::size_t w = 1; w < item.words.size(); ++w) rest += item.words[w] + " ";
        std::istringstream cells(rest);
        std::string cell_text;
        std::size_t channel = 0;
        while (std::getline(cells, cell_text, '|')) {
            if (channel == channel_count) fail("more than four cells");
            patterns.back()[next_row][channel++] = parse_cell(cell_text);
        }
        if (channel != channel_count) fail("fewer than four cells");
        ++next_row;
    }
    source_text::at_line(0);
    if (next_row != rows_per_pattern) fail("last pattern has fewer than 64 rows");
    if (patterns.size() != pattern_count) fail("the song has six patterns");
    return patterns;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: song_compiler SONG.txt OUT.cpp\n");
        return 2;
    }
    const std::vector<Pattern> patterns = read_song(argv[1]);
    std::vector<std::uint8_t> bytes;
    for (const Pattern& pattern : patterns)
        for (const auto& row : pattern)
            for (const Cell& c : row) bytes.insert(bytes.end(), {c.block, c.note, c.level, c.instrument, c.effect});
    std::string body = "// [pattern][row][channel]: block, note, level, instrument, effect; one row a line.\n";
    source_text::write_array(body, "const PatternCell song_patterns[6][64][4]", bytes,
                             {pattern_count, rows_per_pattern, channel_count, 5});
    source_text::write_generated(argv[2], "data/song/song.txt by song_compiler", "#include \"data/song.h\"\n",
                                 body + "\n");
    return 0;
}
