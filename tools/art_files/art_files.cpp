/*
 * Turns art sources into pages of 80-column character and attribute cells that a text-art editor
 * can open, and edited pages back into sources. Exporting parses a source and paints its grid into
 * a Page, which write_page stores as .bin or .xb. Importing reads such a file, refuses what the
 * show could not display, and checks the page against the old source, which supplies the position,
 * size and colour keys. Only the grids are replaced, and the new text is parsed before it is
 * returned. Errors go through fail, which must not return, and concern what report_about named
 * last.
 */
#include "art_files.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "crunch_sources.h"
#include "image_sources.h"
#include "platform/host/cp437.h"
#include "platform/pc/vga_palette.h"
#include "platform/pc/vga_text.h"
#include "source_text.h"

namespace art_files {
namespace {

using source_text::fail;
using source_text::report_about;

constexpr std::uint8_t blank = 0x20, full_block = 0xDB, upper_half = 0xDF, lower_half = 0xDC, medium_shade = 0xB1;
constexpr std::uint8_t plain_attribute = 0x07;  // what editors start from: light grey on black
constexpr std::uint8_t dot_ground = 0x80;       // dark grey behind a point object's dots
constexpr int screen_rows = 25;
constexpr int texture_width = 64;

bool ends_with(const std::string& text, const std::string& ending) {
    // The length test comes first, since the subtraction would wrap for a text shorter than the
    // ending. Case counts, so ".BIN" does not match ".bin".
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string hex(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

std::string cell_name(int row, int column) { return "cell " + std::to_string(row) + "," + std::to_string(column); }

// 0x00 and 0xFF draw nothing, as the space does.
bool is_blank(std::uint8_t character) { return character == 0x00 || character == blank || character == 0xFF; }

// The two pixels (upper, lower) a cell shows, for the pieces made of half
// blocks; -1 when the cell holds another glyph.
std::pair<int, int> pixels_of(std::uint8_t character, std::uint8_t attribute) {
    // With attribute 0x4E the foreground is 14 and the background 4: an upper half block gives
    // {14, 4}, a lower one {4, 14}.
    const int fg = attribute & 15, bg = attribute >> 4;
    if (character == upper_half) return {fg, bg};
    if (character == lower_half) return {bg, fg};
    if (character == full_block) return {fg, fg};
    if (is_blank(character)) return {bg, bg};
    return {-1, -1};
}

// The inverse of pixels_of for an upper half block: 14 over 4 gives 0x4E. Both colours must be
// 0-15, because a -1 would set bits of the other pixel.
std::uint8_t half_block_attribute(int upper, int lower) { return static_cast<std::uint8_t>(lower << 4 | upper); }

// ---------------------------------------------------------------- files

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read the file");
    return {std::istreambuf_iterator<char>(in), {}};
}

std::uint16_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // Low byte first: 0x50, 0x00 is 80. The caller makes sure that both bytes exist.
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Editors append a SAUCE record (and before it, comments and an end-of-file
// mark); what it says about the width and blinking is checked, then it is
// dropped. Returns whether the file asks for bright backgrounds (iCE) rather
// than blinking, when it says.
enum class Blinking { unsaid, ice_colours, blinks };

Blinking strip_sauce(std::vector<std::uint8_t>& bytes, bool binary_text) {
    constexpr std::size_t record = 128;
    if (bytes.size() < record || std::memcmp(bytes.data() + bytes.size() - record, "SAUCE00", 7) != 0)
        return Blinking::unsaid;
    const std::size_t at = bytes.size() - record;
    // In a SAUCE record data type 5 is binary text, whose file type holds half the width in
    // columns, so 40 means 80; data type 6 is XBin.
    const int data_type = bytes[at + 94], file_type = bytes[at + 95], comment_lines = bytes[at + 104];
    const int flags = bytes[at + 105];
    if (binary_text && data_type == 5 && file_type * 2 != page_columns)
        fail("the file is " + std::to_string(file_type * 2) + " columns wide (SAUCE); the screen is 80");
    std::size_t end = at;
    // Five bytes of mark and 64 for each line: three lines take 197 bytes.
    const std::size_t comments = 5 + 64 * static_cast<std::size_t>(comment_lines);
    // The size test keeps the subtraction from wrapping when the count claims more than the file
    // holds; without the COMNT mark nothing is dropped.
    if (comment_lines > 0 && end >= comments && std::memcmp(bytes.data() + end - comments, "COMNT", 5) == 0)
        end -= comments;
    // Has to come after the comments are cut, because the mark stands before them.
    if (end > 0 && bytes[end - 1] == 0x1A) --end;
    bytes.resize(end);
    if (data_type != 5 && data_type != 6) return Blinking::unsaid;
    return (flags & 1) != 0 ? Blinking::ice_colours : Blinking::blinks;
}

// A page whose attribute bit 7 would blink on a card that blinks.
void refuse_blinking(const Page& page) {
    // Bit 7 is the top bit of the background with iCE colours and blinking without them, so a page
    // that leaves it clear looks the same in both modes and passes.
    for (int row = 0; row < page.rows; ++row)
        for (int column = 0; column < page_columns; ++column)
            if (page.attribute(row, column) & 0x80)
                fail(cell_name(row, column) +
                     " blinks (the file is in blinking mode); the show has no blinking, "
                     "save with iCE colours");
}

Page page_of_pairs(const std::uint8_t* pairs, std::size_t cells) {
    // Rounds up to whole rows: 81 cells need two, and the cells past the last pair stay as the
    // constructor left them.
    Page page(static_cast<int>((cells + page_columns - 1) / page_columns));
    std::copy(pairs, pairs + 2 * cells, page.cells.begin());
    return page;
}

Page read_bin(const std::string& path) {
    std::vector<std::uint8_t> bytes = read_file(path);
    // The record has to go before the size is checked: 4000 bytes of cells plus 128 of SAUCE are
    // not whole rows.
    const Blinking blinking = strip_sauce(bytes, true);
    if (bytes.size() % (2 * page_columns) != 0)
        fail(std::to_string(bytes.size()) + " bytes are not whole rows of 80 cells (160 bytes a row)");
    Page page = page_of_pairs(bytes.data(), bytes.size() / 2);
    // A file that says nothing about blinking passes with its bright backgrounds; only a stated
    // blinking mode is checked.
    if (blinking == Blinking::blinks) refuse_blinking(page);
    return page;
}

constexpr int xbin_header = 11;
enum : std::uint8_t { xbin_palette = 1, xbin_font = 2, xbin_compressed = 4, xbin_non_blink = 8, xbin_512 = 16 };

// The VGA's colours as the DAC holds them, six bits a component.
std::vector<std::uint8_t> dac_palette() {
    // Dropping two bits turns an eight-bit component into the DAC's six: 170 becomes 42. The order
    // is red, green, blue for each colour, as in an XBin palette.
    std::vector<std::uint8_t> palette;
    for (const intro::host::Rgb& colour : intro::host::vga_palette)
        for (std::uint8_t component : {colour.red, colour.green, colour.blue})
            palette.push_back(static_cast<std::uint8_t>(component >> 2));
    return palette;
}

void decompress_row(const std::vector<std::uint8_t>& bytes, std::size_t& at, std::uint8_t* row) {
    // Fills one row of 160 bytes and leaves `at` on the next row's first run, so rows have to be
    // unpacked in order.
    int done = 0;
    while (done < page_columns) {
        if (at >= bytes.size()) fail("the compressed cells end before the last row");
        // The top two bits are the type and the rest is the count less one: 0xC4 is type 3 with 5
        // cells.
        const int type = bytes[at] >> 6, count = (bytes[at] & 63) + 1;
        ++at;
        if (done + count > page_columns) fail("a compressed run crosses the end of a row");
        auto next = [&]() -> std::uint8_t {
            if (at >= bytes.size()) fail("the compressed cells end before the last row");
            return bytes[at++];
        };
        std::uint8_t character = 0, attribute = 0;
        // What the cells of a run share is stored once, ahead of the cells: type 1 the character,
        // type 2 the attribute, type 3 both, type 0 nothing.
        if (type == 1) character = next();
        if (type == 2) attribute = next();
        if (type == 3) {
            character = next();
            attribute = next();
        }
        for (int k = 0; k < count; ++k, ++done) {
            row[2 * done] = type == 0 || type == 2 ? next() : character;
            row[2 * done + 1] = type == 0 || type == 1 ? next() : attribute;
        }
    }
}

Page read_xbin(const std::string& path) {
    std::vector<std::uint8_t> bytes = read_file(path);
    // The answer about blinking is not used, because the XBin header has a flag of its own for it.
    strip_sauce(bytes, false);
    if (bytes.size() < xbin_header || std::memcmp(bytes.data(), "XBIN\x1A", 5) != 0) fail("not an XBin file");
    const int width = word_at(bytes, 5), height = word_at(bytes, 7), font_height = bytes[9];
    const std::uint8_t flags = bytes[10];
    if (width != page_columns) fail("the picture is " + std::to_string(width) + " columns wide; the screen is 80");
    // Palette, font and cells follow the header in this order and the first two are optional, so
    // `at` moves past each part that is there.
    std::size_t at = xbin_header;
    if (flags & xbin_palette) {
        if (bytes.size() < at + 48) fail("the palette is cut short");
        const std::vector<std::uint8_t> palette(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                bytes.begin() + static_cast<std::ptrdiff_t>(at + 48));
        // A palette is accepted when it equals the VGA's, since a page has nowhere to keep
        // another.
        const std::vector<std::uint8_t> vga = dac_palette();
        for (int colour = 0; colour < 16; ++colour)
            if (!std::equal(vga.begin() + 3 * colour, vga.begin() + 3 * colour + 3, palette.begin() + 3 * colour))
                fail("the palette changes colour " + std::to_string(colour) +
                     "; the show has the VGA's own sixteen colours");
        at += 48;
    }
    if (flags & xbin_512) fail("the font has 512 characters; the show has 256");
    if (flags & xbin_font) {
        if (font_height != 16) fail("the font is " + std::to_string(font_height) + " lines high; the show's is 16");
        if (bytes.size() < at + 256 * 16) fail("the font is cut short");
        for (int c = 0; c < 256; ++c)
            if (std::memcmp(bytes.data() + at + 16 * c, intro::host::vga_font[c], 16) != 0)
                fail("the font redraws character " + hex(c) + "; the show has the VGA's own font");
        at += 256 * 16;
    }
    Page page(height);
    if (flags & xbin_compressed) {
        for (int row = 0; row < height; ++row) decompress_row(bytes, at, page.cells.data() + 2 * row * page_columns);
    } else {
        const std::size_t size = 2 * static_cast<std::size_t>(height) * page_columns;
        if (bytes.size() < at + size) fail("the cells are cut short");
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + size), page.cells.begin());
    }
    // Without this flag bit 7 means blinking in an XBin, so the cells are checked once they are
    // all in place.
    if (!(flags & xbin_non_blink)) refuse_blinking(page);
    return page;
}

// XBin's compression, row by row: runs of up to 64 cells that share their
// character and attribute, their character, their attribute, or nothing.
void compress_row(const std::uint8_t* row, std::vector<std::uint8_t>& out) {
    // Twenty light grey spaces come out as 0xD3, 0x20, 0x07: type 3 with the count less one, then
    // the shared pair. Runs stop at the end of the row, as decompress_row demands.
    int at = 0;
    auto same = [&](int a, int b, int what) {  // what: 1 character, 2 attribute, 3 both
        return (!(what & 1) || row[2 * a] == row[2 * b]) && (!(what & 2) || row[2 * a + 1] == row[2 * b + 1]);
    };
    while (at < page_columns) {
        int type = 0, count = 1;
        // Type 3 is tried first and only a longer run replaces it, so on equal lengths the type
        // that stores the fewest bytes wins.
        for (int what : {3, 1, 2}) {
            int n = 1;
            while (at + n < page_columns && n < 64 && same(at, at + n, what)) ++n;
            if (n > count) {
                count = n;
                type = what;
            }
        }
        // A count of 1 means that the cell shares nothing with a right neighbour, or has none. The
        // loop adds cells until one of them starts a run; 80 unlike cells become one stretch of 64
        // and one of 16.
        if (count == 1) {
            // Cells with nothing in common, up to the next run worth its byte.
            while (at + count < page_columns && count < 64 &&
                   !(at + count + 1 < page_columns && same(at + count, at + count + 1, 1)) &&
                   !(at + count + 1 < page_columns && same(at + count, at + count + 1, 2)))
                ++count;
            type = 0;
        }
        out.push_back(static_cast<std::uint8_t>(type << 6 | (count - 1)));
        if (type == 3) {
            out.push_back(row[2 * at]);
            out.push_back(row[2 * at + 1]);
        } else if (type == 1) {
            out.push_back(row[2 * at]);
            for (int k = 0; k < count; ++k) out.push_back(row[2 * (at + k) + 1]);
        } else if (type == 2) {
            out.push_back(row[2 * at + 1]);
            for (int k = 0; k < count; ++k) out.push_back(row[2 * (at + k)]);
        } else {
            for (int k = 0; k < count; ++k) {
                out.push_back(row[2 * (at + k)]);
                out.push_back(row[2 * (at + k) + 1]);
            }
        }
        at += count;
    }
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk shows up in the test below; a failed open is
    // caught there too.
    out.close();
    if (!out) {
        report_about(path);
        fail("cannot write the file");
    }
}

// ---------------------------------------------------------------- sources as lines

struct Lines {
    std::vector<std::string> lines;
    // The bars have to be the first and last characters: an indented row or one with a space after
    // it is ordinary text, a lone bar is too short, and "||" is an empty row.
    bool is_grid_row(std::size_t i) const {
        const std::string& l = lines[i];
        return l.size() >= 2 && l.front() == '|' && l.back() == '|';
    }
};

Lines lines_of(const std::string& path) {
    const std::vector<std::uint8_t> bytes = read_file(path);
    Lines lines;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(in, line);) {
        // A carriage return left at the end would hide the closing bar from is_grid_row. The
        // redrawn source then has plain newlines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.lines.push_back(line);
    }
    return lines;
}

std::string first_word(const std::string& line) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    return word;
}

// The source with its grids, and the lines that only head them, taken out and
// `grids` put where the first of them was.
std::string redrawn(const Lines& source, const std::set<std::string>& grid_headings, const std::string& grids) {
    std::string out;
    bool placed = false;
    for (std::size_t i = 0; i < source.lines.size(); ++i) {
        // Other lines between the grids are kept and end up after the new grids.
        if (source.is_grid_row(i) || grid_headings.contains(first_word(source.lines[i]))) {
            if (!placed) out += grids;
            placed = true;
            continue;
        }
        out += source.lines[i] + "\n";
    }
    // A source without any grid row or heading gets the new grids at its end.
    if (!placed) out += grids;
    return out;
}

std::string framed(const std::string& row) { return "|" + row + "|\n"; }

// ---------------------------------------------------------------- pictures

constexpr char hex_digits[] = "0123456789abcdef";

Page export_picture(const crunch::Picture& picture) {
    // The page is the whole screen, so the picture keeps its place and import can find it by the
    // same row and column.
    Page page(screen_rows);
    for (std::size_t r = 0; r < picture.rows.size(); ++r)
        for (std::size_t x = 0; x < picture.rows[r].size(); ++x) {
            const crunch::Cell& cell = picture.rows[r][x];
            // A colour that the source leaves open needs some value in an attribute: 7 for the
            // foreground, 0 for the background.
            const int fg = cell.foreground == crunch::any_colour ? plain_attribute : cell.foreground;
            const int bg = cell.background == crunch::any_colour ? 0 : cell.background;
            page.set(picture.start_row + static_cast<int>(r), picture.start_column + static_cast<int>(x),
                     cell.character, static_cast<std::uint8_t>(bg << 4 | fg));
        }
    return page;
}

// A cell that shows nothing on the black screen the pictures are drawn on.
bool shows_nothing(std::uint8_t character, std::uint8_t attribute) {
    return (is_blank(character) && (attribute >> 4) == 0) || (character == full_block && (attribute & 15) == 0);
}

std::string import_picture(const std::string& source, const Page& page, const std::string& page_name) {
    // The old source gives the start, the number of rows and their least widths; the page cannot,
    // because blanks at the edge look like the empty screen.
    const crunch::Picture old = crunch::read_picture(source);
    // From here on complaints are about the page, no longer about the source just parsed.
    report_about(page_name);
    const int first = old.start_row, last = old.start_row + old.lines - 1;
    // The whole page is searched before a row is converted, so nothing drawn outside the picture
    // is dropped without a word.
    for (int row = 0; row < page.rows; ++row)
        for (int column = 0; column < page_columns; ++column) {
            const bool inside = row >= first && row <= last && column >= old.start_column;
            if (!inside && !shows_nothing(page.character(row, column), page.attribute(row, column)))
                fail(cell_name(row, column) + " lies outside the picture, which writes rows " + std::to_string(first) +
                     "-" + std::to_string(last) + " from column " + std::to_string(old.start_column));
        }
    std::string glyphs, foreground, background;
    for (std::size_t r = 0; r < static_cast<std::size_t>(old.lines); ++r) {
        const int row = first + static_cast<int>(r);
        // A row keeps its width, and grows to the last cell that shows.
        int width = static_cast<int>(old.rows[r].size());
        if (old.every_cell) width = page_columns;
        // For a picture from column 10, a last visible cell in column 30 makes the row at least 21
        // wide. An emptied row does not shrink.
        for (int column = old.start_column; column < page_columns; ++column)
            if (row < page.rows && !shows_nothing(page.character(row, column), page.attribute(row, column)))
                width = std::max(width, column - old.start_column + 1);
        std::string g, f, b;
        for (int x = 0; x < width; ++x) {
            const int column = old.start_column + x;
            std::uint8_t character = row < page.rows ? page.character(row, column) : blank;
            const std::uint8_t attribute = row < page.rows ? page.attribute(row, column) : 0;
            if (is_blank(character)) character = blank;
            if (character >= 28 && character <= 31)
                fail(cell_name(row, column) + " holds character " + hex(character) +
                     ", one of the codes the pictures never use");
            if (attribute & 0x80)
                fail(cell_name(row, column) + " has a bright background (colour " + std::to_string(attribute >> 4) +
                     "); the pictures' backgrounds are colours 0-7");
            intro::host::append_cp437(g, character);
            // A dot leaves the colour open where it cannot be seen: a blank has no foreground and
            // a full block no background. Each cell adds one digit or dot to both colour grids,
            // which keeps them in step with the glyphs.
            f += is_blank(character) ? '.' : hex_digits[attribute & 15];
            b += character == full_block ? '.' : hex_digits[attribute >> 4];
        }
        glyphs += framed(g);
        foreground += framed(f);
        background += framed(b);
    }
    // The headings go out with their grids because the new text brings its own.
    return redrawn(lines_of(source), {"glyphs", "foreground", "background"},
                   "glyphs\n" + glyphs + "foreground\n" + foreground + "background\n" + background);
}

// ---------------------------------------------------------------- half-block images

constexpr char upper_hex[] = "0123456789ABCDEF";

// The pixel grid of an image as the source draws it: row-major colours, -1
// where it writes nothing.
struct Pixels {
    int width = 0, height = 0;
    std::vector<int> colours;
    int at(int x, int y) const { return colours[static_cast<std::size_t>(y * width + x)]; }  // x, y inside
};

Pixels pixels_of_image(const art::Image& image) {
    Pixels pixels;
    // A texture is 64 texels wide, a cell-layout image as wide as the page. Each grid line is one
    // row of pixels and must have exactly that width, since at() finds a pixel by y * width + x.
    pixels.width = image.texels ? texture_width : page_columns;
    pixels.height = static_cast<int>(image.grid.size());
    for (const std::string& row : image.grid)
        for (char c : row) pixels.colours.push_back(c == '-' ? -1 : source_text::hex_digit(c));
    return pixels;
}

// A texture's rows lie side by side in pairs: texel row 2t and 2t + 1 are the
// two pixels of page row t; cell-layout images are their own page.
Page export_image(const art::Image& image) {
    const Pixels pixels = pixels_of_image(image);
    // Rounds up: five pixel rows need three page rows, and the last one gets -1 for its missing
    // lower half.
    Page page((pixels.height + 1) / 2);
    for (int y = 0; y < pixels.height; y += 2)
        for (int x = 0; x < pixels.width; ++x) {
            const int upper = pixels.at(x, y), lower = y + 1 < pixels.height ? pixels.at(x, y + 1) : -1;
            if (upper < 0 && lower < 0) continue;
            // With one half unwritten, that half turns into colour 0, so the page no longer tells
            // unwritten from black; import_image tells them apart by position.
            page.set(y / 2, x, upper_half, half_block_attribute(std::max(upper, 0), std::max(lower, 0)));
        }
    return page;
}

std::string import_image(const std::string& source, const Page& page, const std::string& page_name) {
    const art::Piece old_piece = art::read_piece(source);
    report_about(page_name);
    const art::Image& old = old_piece.image;
    const Pixels was = pixels_of_image(old);
    // An image stores its first pixels or cells in reading order, and this count marks where they
    // end.
    const int written = static_cast<int>(old.bytes.size());  // pixels or cells the image writes
    std::string grid;
    std::vector<std::string> rows(static_cast<std::size_t>(was.height),
                                  std::string(static_cast<std::size_t>(was.width), '-'));
    for (int row = 0; row < page.rows; ++row)
        for (int column = 0; column < page_columns; ++column) {
            const std::uint8_t character = page.character(row, column), attribute = page.attribute(row, column);
            const auto [upper, lower] = pixels_of(character, attribute);
            // Black can be drawn as a space on black, a black full block or two black halves.
            // Another glyph has pixels of -1 and always counts as showing.
            const bool shows = !(is_blank(character) && attribute >> 4 == 0) &&
                               !(character == full_block && (attribute & 15) == 0) && !(upper == 0 && lower == 0);
            const bool on_image = column < was.width && 2 * row < was.height;
            if (!on_image) {
                if (shows)
                    fail(cell_name(row, column) + " lies outside the image's " + std::to_string(was.width) +
                         " columns and " + std::to_string(was.height) + " rows");
                continue;
            }
            if (upper < 0)
                fail(cell_name(row, column) + " holds character " + hex(character) +
                     "; an image is half blocks (upper or lower half, full block or space)");
            for (int half = 0; half < 2; ++half) {
                const int y = 2 * row + half;
                if (y >= was.height) continue;
                const int pixel = half == 0 ? upper : lower;
                // Cell-layout images write whole cells, textures single texels.
                const int order = old.texels ? y * was.width + column : row * was.width + column;
                // Past the stored count black is accepted and the grid keeps its '-', because
                // export shows unwritten pixels as black or leaves the cell blank.
                if (order < written) {
                    rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(column)] = upper_hex[pixel];
                } else if (pixel != 0) {
                    fail(cell_name(row, column) + " draws past the image's " + std::to_string(written) +
                         (old.texels ? " texels" : " cells") + ", which are all it stores");
                }
            }
        }
    for (const std::string& row : rows) grid += framed(row);
    return redrawn(lines_of(source), {}, grid);
}

// ---------------------------------------------------------------- point objects

// The grid cells where the source's point and arc lines put their dots.
std::map<std::pair<int, int>, std::uint8_t> line_dots(const art::PointObject& object) {
    // Keyed by row, then column. Records that came from the grid are left out, and of two records
    // on the same cell the later one stays.
    std::map<std::pair<int, int>, std::uint8_t> dots;
    for (std::size_t i = 0; i < object.records.size(); ++i) {
        if (object.from_grid[i]) continue;
        const auto [dx, dy] = art::design_offset(object.records[i][0], object.records[i][1]);
        dots[{object.centre_y + dy, object.centre_x + dx}] = object.records[i][2];
    }
    return dots;
}

// The single grid of a point object as the source draws it, row by row.
std::vector<std::string> dot_grid(const Lines& source) {
    // Cuts the bars off each grid row, in source order. Several grids would run together here,
    // which is why export_points refuses them first.
    std::vector<std::string> grid;
    for (std::size_t i = 0; i < source.lines.size(); ++i)
        if (source.is_grid_row(i)) grid.push_back(source.lines[i].substr(1, source.lines[i].size() - 2));
    return grid;
}

Page export_points(const std::string& source, const art::PointObject& object) {
    report_about(source);
    if (object.grids != 1)
        fail(object.name + " draws its dots in " + std::to_string(object.grids) + " grids; a page holds one");
    if (object.grid_width > page_columns) fail(object.name + "'s dot picture is wider than 80 cells");
    const std::vector<std::string> grid = dot_grid(lines_of(source));
    Page page(object.grid_height);
    // The ground goes in first, then the line dots, then the grid's dots, so on a shared cell the
    // full block wins.
    for (int row = 0; row < page.rows; ++row)
        for (int column = 0; column < page_columns; ++column) page.set(row, column, blank, dot_ground);
    for (const auto& [cell, colour] : line_dots(object))
        if (cell.first >= 0 && cell.first < page.rows && cell.second >= 0 && cell.second < page_columns)
            page.set(cell.first, cell.second, medium_shade, colour);
    for (std::size_t y = 0; y < grid.size(); ++y)
        for (std::size_t x = 0; x < grid[y].size(); ++x) {
            const char c = grid[y][x];
            if (c == '.' || c == ' ') continue;
            // The attribute is the dot's whole colour byte. A full block shows only its low four
            // bits, so 0x1F and 0x0F look alike in an editor but are different dots.
            page.set(static_cast<int>(y), static_cast<int>(x), full_block, object.keys.at(c));  // a grid of the page
        }
    return page;
}

char key_of(const art::Keys& keys, std::uint8_t colour, int row, int column, const char* what) {
    // When two keys have the same byte, the first in the container's order is used; the letter in
    // the source may change, the byte does not.
    for (const auto& [key, byte] : keys)
        if (byte == colour) return key;
    fail(cell_name(row, column) + ": colour " + hex(colour) + " has no key in the source (" + what + ")");
}

std::string import_points(const std::string& source, const Page& page, const std::string& page_name) {
    const art::Piece old_piece = art::read_piece(source);
    report_about(page_name);
    const art::PointObject& old = old_piece.points;
    if (old.grids != 1) fail(old.name + " draws its dots in " + std::to_string(old.grids) + " grids; a page holds one");
    const auto fixed = line_dots(old);
    std::string grid;
    // Goes on to the greater height: missing page rows read as empty, and extra ones are still
    // searched for dots outside the grid.
    for (int row = 0; row < std::max(page.rows, old.grid_height); ++row) {
        std::string line;
        for (int column = 0; column < page_columns; ++column) {
            const std::uint8_t character = row < page.rows ? page.character(row, column) : blank;
            const std::uint8_t attribute = row < page.rows ? page.attribute(row, column) : dot_ground;
            const bool on_grid = row < old.grid_height && column < old.grid_width;
            // '.' stands for no dot, and stays for blanks and for shaded line dots, which would
            // otherwise be stored twice.
            char key = '.';
            if (character == full_block) {
                key = key_of(old.keys, attribute, row, column, "a dot's attribute is its colour byte");
            } else if (character == medium_shade) {
                // Only the place is compared, so a recoloured shade changes nothing, and neither
                // does one that was erased.
                if (!fixed.contains({row, column}))
                    fail(cell_name(row, column) +
                         ": a medium shade marks a dot of the point and arc lines, which "
                         "import keeps as they are; draw dots with full blocks");
            } else if (!is_blank(character)) {
                fail(cell_name(row, column) + " holds character " + hex(character) +
                     "; dots are full blocks, the rest spaces");
            }
            if (!on_grid) {
                if (key != '.')
                    fail(cell_name(row, column) + " lies outside the dot picture's " + std::to_string(old.grid_width) +
                         " x " + std::to_string(old.grid_height) + " cells");
                continue;
            }
            line += key;
        }
        if (row < old.grid_height) grid += framed(line);
    }
    return redrawn(lines_of(source), {}, grid);
}

// ---------------------------------------------------------------- the noise tile

constexpr int tile_columns = 16, tile_rows = 8;

Page export_tile(const art::Tile& tile) {
    Page page(tile_rows);
    // The tile's bytes have the layout of an upper half block's attribute, upper pixel in the low
    // nibble, so they are used unchanged.
    for (int row = 0; row < tile_rows; ++row)
        for (int column = 0; column < tile_columns; ++column)
            page.set(row, column, upper_half, tile.bytes[static_cast<std::size_t>(row * tile_columns + column)]);
    return page;
}

std::string import_tile(const std::string& source, const Page& page, const std::string& page_name) {
    const art::Piece old_piece = art::read_piece(source);
    report_about(page_name);
    std::string grid;
    for (int row = 0; row < std::max(page.rows, tile_rows); ++row) {
        std::string line;
        for (int column = 0; column < page_columns; ++column) {
            const std::uint8_t character = row < page.rows ? page.character(row, column) : blank;
            const std::uint8_t attribute = row < page.rows ? page.attribute(row, column) : 0;
            const auto [upper, lower] = pixels_of(character, attribute);
            if (upper < 0)
                fail(cell_name(row, column) + " holds character " + hex(character) +
                     "; the tile is half blocks (upper or lower half, full block or space)");
            const bool on_tile = row < tile_rows && column < tile_columns;
            if (!on_tile) {
                if (upper != 0 || lower != 0) fail(cell_name(row, column) + " lies outside the tile's 16 x 8 cells");
                continue;
            }
            // The byte is built from the pixels and not from the attribute: a lower half block in
            // 0x4E and an upper one in 0xE4 both give 0xE4.
            line += key_of(old_piece.tile.keys, half_block_attribute(upper, lower), row, column,
                           "the tile's cells are its keys' bytes");
        }
        if (row < tile_rows) grid += framed(line);
    }
    return redrawn(lines_of(source), {}, grid);
}

bool is_picture(const std::string& source) {
    for (const source_text::Item& item : source_text::read_items(source))
        if (!item.words.empty()) return item.words[0] == "picture";
    return false;
}

}  // namespace

Page::Page(int row_count) : rows(row_count), cells(2 * static_cast<std::size_t>(row_count) * page_columns) {
    // Without this the vector's zeros would make the cells character 0x00 with attribute 0. The
    // character is at the even byte, its attribute after it.
    for (std::size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = blank;
        cells[i + 1] = plain_attribute;
    }
}

// Row and column must lie on the page: the vector is indexed without a check.
void Page::set(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    cells[offset(row, column)] = character;
    cells[offset(row, column) + 1] = attribute;
}

Page read_page(const std::string& path) {
    report_about(path);
    if (ends_with(path, ".bin")) return read_bin(path);
    if (ends_with(path, ".xb")) return read_xbin(path);
    fail("an editor's file is .bin or .xb");
}

void write_page(const std::string& path, const Page& page) {
    report_about(path);
    if (ends_with(path, ".bin")) {
        write_file(path, page.cells);
        return;
    }
    if (!ends_with(path, ".xb")) fail("an editor's file is .bin or .xb");
    // The height is stored low byte first, so 300 rows give 0x2C, 0x01. The font height is 16
    // although no font follows, and the non-blink flag lets read_xbin accept bright backgrounds.
    std::vector<std::uint8_t> bytes = {'X',
                                       'B',
                                       'I',
                                       'N',
                                       0x1A,
                                       page_columns,
                                       0,
                                       static_cast<std::uint8_t>(page.rows),
                                       static_cast<std::uint8_t>(page.rows >> 8),
                                       16,
                                       xbin_compressed | xbin_non_blink};
    for (int row = 0; row < page.rows; ++row) compress_row(page.cells.data() + 2 * row * page_columns, bytes);
    write_file(path, bytes);
}

Page export_piece(const std::string& source) {
    // Pictures have a parser of their own, so they must be told apart before read_piece is called.
    if (is_picture(source)) return export_picture(crunch::read_picture(source));
    const art::Piece piece = art::read_piece(source);
    if (piece.kind == "image") return export_image(piece.image);
    if (piece.kind == "points") return export_points(source, piece.points);
    return export_tile(piece.tile);
}

std::string import_piece(const std::string& source, const Page& page, const std::string& page_name) {
    std::string text;
    if (is_picture(source)) {
        text = import_picture(source, page, page_name);
        // The size the art takes once crunched, against the stored size.
        crunch::encode(crunch::read_picture_text(text, page_name));
        return text;
    }
    // The old source decides the kind; a page does not say what it holds.
    const std::string kind = art::read_piece(source).kind;
    text = kind == "image"    ? import_image(source, page, page_name)
           : kind == "points" ? import_points(source, page, page_name)
                              : import_tile(source, page, page_name);
    // Parsed under the page's name, so mistakes found in the new text are reported for the page.
    const art::Piece piece = art::read_piece_text(text, page_name);
    if (piece.kind == "image") {
        int split_runs = 0;
        art::encode_runs(piece.image, split_runs);
    }
    return text;
}

}  // namespace art_files
