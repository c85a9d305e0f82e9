// What the build-time tools share: the reader of the readable sources in
// data/, its error reporting, and the writer of the generated C++ files.
//
// A source is a list of lines. A line whose first non-blank character is "#"
// is a comment; a line framed by "|" on both ends is one row of a grid; any
// other line that is not blank is a directive: a keyword and its arguments,
// separated by blanks. Grid rows on consecutive lines form one block.
//
// A mistake stops the tool with "file:line: message" and exit status 1, so
// the build names the piece and the place.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace source_text {

// One directive, or one block of grid rows.
struct Item {
    int line = 0;                    // the line it starts on
    std::vector<std::string> words;  // keyword and arguments; empty for a grid
    std::vector<std::string> grid;   // the rows without their frames; row k is on line + k
};

// Reads a whole source; messages name it from here on.
std::vector<Item> read_items(const std::string& path);
// The same for a source held as text; messages name it `name`.
std::vector<Item> items_of_text(const std::string& text, const std::string& name);

// Names the file that messages are about from here on, without a line.
void report_about(const std::string& name);

// The line that messages point at; 0 points at the whole file.
void at_line(int line);
[[noreturn]] void fail(const std::string& message);

// Stops unless the directive has exactly `count` arguments.
void expect_arguments(const Item& item, std::size_t count);

// A decimal number.
int to_int(const std::string& text);
// The value 0-15 of one hex digit, either case; -1 for any other character.
int hex_digit(char c);
// Exactly two hex digits.
std::uint8_t hex_byte(const std::string& text);

// Appends "DECLARATION = {...};" to `out`. `shape` nests the bytes in braces
// the way the declared type does: {n} for a plain array of n bytes, {6, 64, 4, 5}
// for [6][64][4] records of 5 bytes. A list that fits a line is kept on one.
void write_array(std::string& out, const std::string& declaration, const std::vector<std::uint8_t>& bytes,
                 const std::vector<int>& shape);

// Writes a generated C++ file whole: the notice naming its `origin` ("data/x
// by tool"), `preamble` (comments, includes), then `body` in namespace intro.
// Tools call it once all their sources are read, so that a failed source
// leaves no half file behind. A file that already holds the text is left
// untouched, so that what includes it is not compiled again.
void write_generated(const std::string& path, const std::string& origin, const std::string& preamble,
                     const std::string& body);

}  // namespace source_text
