/*
 * Reads a picture's source into cells with characters and colours, then encodes those cells as
 * crunched bytes of exactly the length the source asks for. Reading gathers the header values and
 * three grids first, checks them against each other and the screen, and only then builds the rows
 * of cells. Encoding searches for the cheapest token list, fails if even that is too long, and
 * otherwise lengthens it without changing the drawn result. The line last given to at_line is
 * shared state behind the failures, so it is set before the checks it belongs to.
 */
#include "crunch_sources.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/host/cp437.h"
#include "screen/pictures.h"
#include "source_text.h"

namespace crunch {
namespace {

// A run's length is stored as count - 1 in one byte, so 256 cells become 255, the largest value
// that fits.
constexpr std::size_t max_run = 256;
constexpr int screen_columns = 80;
constexpr int screen_rows = 25;

using source_text::at_line;
using source_text::fail;
using source_text::to_int;

// Splits UTF-8 text into its characters (each a short string).
std::vector<std::string> utf8_characters(const std::string& text) {
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: a full block, E2 96 88, has a lead below 0xF0 and so
        // takes 3 bytes as one character. The check below keeps a sequence cut off at the end of
        // the text from being taken as a shorter one.
        const std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + size > text.size()) fail("broken UTF-8");
        characters.push_back(text.substr(i, size));
        i += size;
    }
    return characters;
}

// Gives any_colour for '.', which leaves the choice to the encoder's search, or the hex digit's
// value if it is at most `limit`.
int colour_digit(char digit, int limit, const char* what) {
    if (digit == '.') return any_colour;
    const int value = source_text::hex_digit(digit);
    if (value < 0) fail(std::string("not a colour digit: '") + digit + "'");
    if (value > limit)
        fail(std::string(what) + " " + std::to_string(value) + " is out of range (at most " + std::to_string(limit) +
             "; bright backgrounds need code 27, which the pictures never use)");
    return value;
}

// One token of the byte code; colour changes are kept apart from cells.
struct Token {
    enum Kind { foreground, background, new_line, literal, spaces, repeat } kind;
    int value = 0;  // colour, or the character
    int count = 1;  // cells of a run
    // In bytes: a repeat is its code, a count and the character; spaces need only code and count;
    // everything else is a single byte.
    int size() const { return kind == repeat ? 3 : kind == spaces ? 2 : 1; }
};

// An attribute state of the search: foreground 0-15 times 8 plus background 0-7.
constexpr std::size_t states = 16 * 8;
// Foreground 7 on background 1 is state 7 * 8 + 1 = 57, and 57 / 8 = 7 and 57 % 8 = 1 give the two
// back.
int foreground_of(std::size_t state) { return static_cast<int>(state / 8); }
int background_of(std::size_t state) { return static_cast<int>(state % 8); }
// An any_colour half accepts every state, so such a cell can lie in a run with neighbours of
// whatever colour is current.
bool fits(const Cell& cell, std::size_t state) {
    return (cell.foreground == any_colour || cell.foreground == foreground_of(state)) &&
           (cell.background == any_colour || cell.background == background_of(state));
}

// Shortest token list: a search over (cell, attribute) in which every cell is
// a literal or part of a run, and colour codes are paid where they change.
std::vector<Token> shortest_tokens(const Picture& picture) {
    // Half the int range, so that adding the small byte costs to an unreached entry cannot
    // overflow and the sum still compares as unreached.
    constexpr int unreached = std::numeric_limits<int>::max() / 2;
    std::vector<Cell> cells;
    std::vector<std::size_t> row_end;  // cell index where each row ends
    for (const auto& row : picture.rows) {
        cells.insert(cells.end(), row.begin(), row.end());
        row_end.push_back(cells.size());
    }
    const std::size_t n = cells.size();
    // cost[p][s]: bytes to have written p cells (and the new lines of rows
    // ended there) with attribute s; `run` the cells of the token ending there
    // (-1 for a literal); `before` the attribute the colour codes came from.
    std::vector<std::array<int, states>> cost(n + 1), run(n + 1);
    std::vector<std::array<std::size_t, states>> before(n + 1);
    for (auto& entry : cost) entry.fill(unreached);
    cost[0][0] = 0;  // the attribute starts black on black
    std::size_t next_row = 0;
    for (std::size_t p = 0; p <= n; ++p) {
        // A loop, not a single test, because empty rows end at the same cell index and each still
        // costs a new-line byte. cost[p] is final here, since tokens only lead forward to larger
        // p.
        while (next_row < row_end.size() && row_end[next_row] == p) {
            for (int& c : cost[p]) c += 1;
            ++next_row;
        }
        if (p == n) break;
        // Colour codes: the cheapest way into each attribute.
        std::array<int, states> entry = cost[p];
        // One pass is enough because it reads cost[p] and not the entries being improved: any
        // attribute is at most one foreground and one background code away. From 7 on 1, going to
        // 7 on 4 costs 1 byte and to 15 on 4 costs 2.
        for (std::size_t s = 0; s < states; ++s) {
            before[p][s] = s;
            for (std::size_t from = 0; from < states; ++from) {
                const int c = cost[p][from] + (foreground_of(from) != foreground_of(s)) +
                              (background_of(from) != background_of(s));
                if (c < entry[s]) {
                    entry[s] = c;
                    before[p][s] = from;
                }
            }
        }
        // The end of the row that holds cell p, which no run may cross because a new line has to
        // be written there. With row ends 3, 3 and 7, p = 3 gives 7: the empty second row is
        // skipped.
        const std::size_t row_limit = *std::upper_bound(row_end.begin(), row_end.end(), p);
        const std::uint8_t ch = cells[p].character;
        for (std::size_t s = 0; s < states; ++s) {
            if (entry[s] >= unreached || !fits(cells[p], s)) continue;
            auto reach = [&](std::size_t q, int c, int length) {
                // Only a strictly lower cost replaces an entry. Starts are tried in rising order,
                // so on a tie the longer token stays: AAA in one attribute costs 3 bytes either
                // way and is kept as one repeat.
                if (c < cost[q][s]) {
                    cost[q][s] = c;
                    run[q][s] = length;
                }
            };
            // Bytes below 0x20 are codes in the stream, so such a character cannot stand as a
            // literal; even a single one is written as a 3-byte repeat.
            if (ch >= 0x20) reach(p + 1, entry[s] + 1, -1);
            const int run_cost = ch == 0x20 ? 2 : 3;
            // The run grows one cell at a time and each length is offered as an end. The first
            // cell that differs or does not fit the attribute stops it, as every longer run would
            // contain that cell too.
            for (std::size_t q = p + 1; q <= std::min(row_limit, p + max_run); ++q) {
                if (cells[q - 1].character != ch || !fits(cells[q - 1], s)) break;
                reach(q, entry[s] + run_cost, static_cast<int>(q - p));  // at most max_run
            }
        }
    }
    // The attribute left at the end does not matter, so the cheapest of all final states is taken.
    std::size_t best = 0;
    for (std::size_t s = 0; s < states; ++s)
        if (cost[n][s] < cost[n][best]) best = s;
    // Walk back from the end, collecting tokens in reverse.
    std::vector<Token> reversed;
    std::size_t p = n;
    std::size_t s = best;
    std::size_t rows_left = row_end.size();  // rows whose new line is not yet collected
    while (p > 0 || rows_left > 0) {
        // New lines at p were paid before the colour codes and token that start there, so walking
        // backwards they are collected after those. The outer condition on rows_left keeps the
        // walk going for empty rows at the very start.
        while (rows_left > 0 && row_end[rows_left - 1] == p) {
            reversed.push_back({Token::new_line});
            --rows_left;
        }
        if (p == 0) break;
        const int length = run[p][s];
        const std::size_t cells_used = length < 0 ? 1 : static_cast<std::size_t>(length);
        const std::uint8_t ch = cells[p - cells_used].character;
        if (length < 0) reversed.push_back({Token::literal, ch});
        else reversed.push_back({ch == 0x20 ? Token::spaces : Token::repeat, ch, length});
        p -= cells_used;
        // `before` is read at the token's first cell, the place where its colour codes were paid.
        // Background is pushed first so that, once reversed, foreground comes out ahead of it.
        const std::size_t from = before[p][s];
        if (background_of(from) != background_of(s)) reversed.push_back({Token::background, background_of(s)});
        if (foreground_of(from) != foreground_of(s)) reversed.push_back({Token::foreground, foreground_of(s)});
        s = from;
    }
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

int size_of(const std::vector<Token>& tokens) {
    int size = 0;
    for (const Token& token : tokens) size += token.size();
    return size;
}

}  // namespace

// Gives the code page 437 code, or -1 where the text has none, so that code 0 stays
// distinguishable from a failure.
int cp437_from_utf8(const std::string& text) {
    std::uint8_t code = 0;
    return intro::host::utf8_to_cp437(text, code) ? code : -1;
}

namespace {

// Works in two stages because directives may come in any order: everything is collected first, and
// sizes are compared only when all items are read.
Picture picture_of(const std::vector<source_text::Item>& items, const std::string& path) {
    Picture picture;
    picture.source = path.substr(path.find_last_of('/') + 1);
    // Each grid's rows, with the file line of every row.
    struct Grid {
        std::vector<std::string> rows;
        std::vector<int> lines;
    } glyphs, foreground, background;
    // The grid that rows currently go to. Naming the same grid again later appends to the rows it
    // already has.
    Grid* grid = nullptr;
    bool have_start = false;
    for (const source_text::Item& item : items) {
        at_line(item.line);
        if (item.words.empty()) {
            if (!grid) fail("a grid row before glyphs, foreground or background");
            for (std::size_t k = 0; k < item.grid.size(); ++k) {
                grid->rows.push_back(item.grid[k]);
                grid->lines.push_back(item.line + static_cast<int>(k));
            }
            continue;
        }
        const std::string& key = item.words[0];
        // The argument count is checked before words[1] and words[2] are read below.
        source_text::expect_arguments(item, key == "start"                                         ? 2
                                            : key == "picture" || key == "bytes" || key == "lines" ? 1
                                                                                                   : 0);
        // Every directive closes the open grid, so rows that follow, say, `bytes` are refused
        // instead of joining the grid before it.
        grid = nullptr;
        if (key == "picture") picture.name = item.words[1];
        else if (key == "start") {
            picture.start_row = to_int(item.words[1]);
            picture.start_column = to_int(item.words[2]);
            have_start = true;
        } else if (key == "bytes") picture.bytes = to_int(item.words[1]);
        else if (key == "lines") picture.lines = to_int(item.words[1]);
        else if (key == "every_cell") picture.every_cell = true;
        else if (key == "glyphs") grid = &glyphs;
        else if (key == "foreground") grid = &foreground;
        else if (key == "background") grid = &background;
        else fail("unknown directive '" + key + "'");
    }
    at_line(0);
    if (picture.name.rfind("pic_", 0) != 0) fail("the picture needs a name starting with pic_");
    if (!have_start || picture.bytes <= 0 || picture.lines <= 0) fail("start, bytes and lines are all needed");
    if (picture.bytes > 0xFFFF) fail("a picture's length is a 16-bit number");
    if (glyphs.rows.size() != static_cast<std::size_t>(picture.lines))
        fail(std::to_string(glyphs.rows.size()) + " glyph rows for " + std::to_string(picture.lines) + " lines");
    if (foreground.rows.size() != glyphs.rows.size() || background.rows.size() != glyphs.rows.size())
        fail("the colour grids need as many rows as the glyphs");
    // Row 5 with 20 lines ends at 25 and is accepted; 21 lines are not.
    if (picture.start_column < 0 || picture.start_row < 0 || picture.start_row + picture.lines > screen_rows)
        fail("the lines run below the screen's last row");
    for (std::size_t r = 0; r < glyphs.rows.size(); ++r) {
        at_line(glyphs.lines[r]);
        const std::vector<std::string> characters = utf8_characters(glyphs.rows[r]);
        const std::size_t width = characters.size();
        // The colour rows hold one byte per cell, so their size is their width, while glyphs have
        // to be counted as characters: a full block followed by A is 4 bytes but 2 cells.
        if (foreground.rows[r].size() != width || background.rows[r].size() != width)
            fail("row " + std::to_string(r) + ": the colour rows differ in width from the glyph row");
        if (picture.start_column + static_cast<int>(width) > screen_columns)
            fail("row " + std::to_string(r) + " ends past column 79");
        // 25 lines pass the check above only with start row 0, and a width of 80 only with start
        // column 0, so every screen cell is then covered.
        if (picture.every_cell && (width != screen_columns || picture.lines != screen_rows))
            fail("row " + std::to_string(r) + " leaves cells unwritten in a picture that writes every cell");
        std::vector<Cell> cells;
        for (std::size_t x = 0; x < width; ++x) {
            at_line(glyphs.lines[r]);
            const int code = cp437_from_utf8(characters[x]);
            if (code < 0) fail("row " + std::to_string(r) + ": '" + characters[x] + "' is no code page 437 glyph");
            if (code >= 28 && code <= 31)
                fail("row " + std::to_string(r) + ": characters 28-31 are codes the pictures never use");
            // The line is switched to the grid being read, so that a bad digit is reported where
            // it stands and not at the glyph row.
            at_line(foreground.lines[r]);
            const int fore = colour_digit(foreground.rows[r][x], 15, "foreground");
            at_line(background.lines[r]);
            const int back = colour_digit(background.rows[r][x], 7, "background");
            cells.push_back({static_cast<std::uint8_t>(code), fore, back});
        }
        picture.rows.push_back(cells);
    }
    return picture;
}

}  // namespace

Picture read_picture(const std::string& path) { return picture_of(source_text::read_items(path), path); }

Picture read_picture_text(const std::string& text, const std::string& name) {
    return picture_of(source_text::items_of_text(text, name), name);
}

// The result is exactly picture.bytes long, with `shortest`, `split_runs` and `extra_codes`
// telling how it got there.
Encoding encode(const Picture& picture) {
    std::vector<Token> tokens = shortest_tokens(picture);
    Encoding encoding;
    encoding.shortest = size_of(tokens);
    source_text::at_line(0);
    if (encoding.shortest > picture.bytes)
        fail(picture.name + " takes at least " + std::to_string(encoding.shortest) + " bytes, " +
             std::to_string(encoding.shortest - picture.bytes) + " more than its " + std::to_string(picture.bytes));
    // Fill to the exact size: a run gives its last cell to a literal (+1
    // byte), longest run first; then a line repeats its colour code.
    int size = encoding.shortest;
    // Each turn adds one byte: a repeat of 10 cells takes 3 bytes, a repeat of 9 plus a literal
    // takes 4 and draws the same. Runs of one cell are left alone, as are characters below 0x20,
    // which cannot be literals.
    while (size < picture.bytes) {
        auto longest = tokens.end();
        for (auto t = tokens.begin(); t != tokens.end(); ++t)
            if ((t->kind == Token::spaces || t->kind == Token::repeat) && t->count >= 2 && t->value >= 0x20 &&
                (longest == tokens.end() || t->count > longest->count))
                longest = t;
        if (longest == tokens.end()) break;
        longest->count -= 1;
        // The literal follows its run directly, with no colour code between, so it keeps the run's
        // attribute. Inserting invalidates the iterators, which is why the longest run is looked
        // for afresh each turn.
        tokens.insert(longest + 1, {Token::literal, longest->value});
        ++encoding.split_runs;
        ++size;
    }
    // The attribute starts black, so leading foreground-0 codes change nothing.
    encoding.extra_codes = picture.bytes - size;
    tokens.insert(tokens.begin(), static_cast<std::size_t>(encoding.extra_codes), Token{Token::foreground, 0});
    for (const Token& token : tokens) {
        switch (token.kind) {
            case Token::foreground: encoding.bytes.push_back(static_cast<std::uint8_t>(token.value)); break;
            case Token::background:
                encoding.bytes.push_back(static_cast<std::uint8_t>(intro::crunched_background + token.value));
                break;
            case Token::new_line: encoding.bytes.push_back(intro::crunched_new_line); break;
            case Token::literal: encoding.bytes.push_back(static_cast<std::uint8_t>(token.value)); break;
            case Token::spaces:
                encoding.bytes.push_back(intro::crunched_spaces);
                encoding.bytes.push_back(static_cast<std::uint8_t>(token.count - 1));
                break;
            case Token::repeat:
                encoding.bytes.push_back(intro::crunched_repeat);
                encoding.bytes.push_back(static_cast<std::uint8_t>(token.count - 1));
                encoding.bytes.push_back(static_cast<std::uint8_t>(token.value));
                break;
        }
    }
    return encoding;
}

}  // namespace crunch
