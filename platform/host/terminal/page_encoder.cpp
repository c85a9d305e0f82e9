#include "platform/host/terminal/page_encoder.h"

#include <cstring>

#include "platform/host/cp437.h"

namespace intro::host {

namespace {

constexpr std::uint8_t glyph_blank = 0x20, glyph_null = 0x00, glyph_blank_ff = 0xFF;
constexpr std::uint8_t glyph_upper_half = 0xDF, glyph_lower_half = 0xDC, glyph_full = 0xDB;

// A look's key: blocks carry their two half colours, other glyphs the cell.
constexpr CellLook look_of_blocks = 1u << 24;
constexpr CellLook look_of_glyph = 2u << 24;

// The colours and blinking a cell is shown with.
struct CellColours {
    int foreground, background;
    bool blink;
};

CellColours colours_of(std::uint8_t attribute, bool blink_disabled) {
    int background = attribute >> 4;
    bool blink = false;
    if (!blink_disabled) {
        blink = (background & 8) != 0;
        background &= 7;
    }
    return {attribute & 0x0F, background, blink};
}

bool is_blank(std::uint8_t character) {
    return character == glyph_blank || character == glyph_null || character == glyph_blank_ff;
}

// Blocks whose look is two half colours: only while they do not blink, since
// a blinking cell shows its background alone half the time.
bool shown_as_halves(std::uint8_t character, const CellColours& colours, int& upper, int& lower) {
    if (colours.blink) return false;
    switch (character) {
        case glyph_upper_half: upper = colours.foreground, lower = colours.background; return true;
        case glyph_lower_half: upper = colours.background, lower = colours.foreground; return true;
        case glyph_full: upper = lower = colours.foreground; return true;
        default: break;
    }
    if (!is_blank(character)) return false;
    upper = lower = colours.background;
    return true;
}

// Appends to the encoder's frame buffer.
struct Output {
    char* at;

    void text(const char* data, std::size_t length) {
        std::memcpy(at, data, length);
        at += length;
    }
    void text(const std::string& data) { text(data.data(), data.size()); }
    template <std::size_t length>
    void literal(const char (&data)[length]) {
        text(data, length - 1);
    }
    void byte(char value) { *at++ = value; }
    void number(int value) {
        char digits[8];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        while (count > 0) *at++ = digits[--count];
    }
};

int digits_of(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

// A relative move's bytes: CSI n X, with n = 1 left out.
int relative_move_bytes(int distance) { return distance == 1 ? 3 : 3 + digits_of(distance); }

void relative_move(Output& out, int distance, char final_byte) {
    out.literal("\x1b[");
    if (distance != 1) out.number(distance);
    out.byte(final_byte);
}

// The column part of a move within the row the cursor stands on: forward,
// back or to an absolute column, whichever is shortest.
int column_move_bytes(const PageEncoder& encoder, int column) {
    const int absolute = 3 + digits_of(column + 1);
    if (encoder.cursor_column < 0) return absolute;
    if (column == encoder.cursor_column) return 0;
    const int relative = relative_move_bytes(column > encoder.cursor_column ? column - encoder.cursor_column
                                                                            : encoder.cursor_column - column);
    return relative < absolute ? relative : absolute;
}

void move_column(Output& out, const PageEncoder& encoder, int column) {
    const int absolute = 3 + digits_of(column + 1);
    if (encoder.cursor_column >= 0 && column != encoder.cursor_column) {
        const bool forward = column > encoder.cursor_column;
        const int distance = forward ? column - encoder.cursor_column : encoder.cursor_column - column;
        if (relative_move_bytes(distance) < absolute) {
            relative_move(out, distance, forward ? 'C' : 'D');
            return;
        }
    }
    if (encoder.cursor_column < 0 || column != encoder.cursor_column) {
        out.literal("\x1b[");
        out.number(column + 1);
        out.byte('G');
    }
}

// Moves the cursor to a window cell: CUP, or a vertical move and then the
// column's, whichever is shorter.
void move_to(Output& out, PageEncoder& encoder, int row, int column) {
    if (row != encoder.cursor_row) {
        const int absolute = 2 + digits_of(row + 1) + (column == 0 ? 1 : 2 + digits_of(column + 1));
        int relative = absolute + 1;
        if (encoder.cursor_row >= 0)
            relative =
                relative_move_bytes(row > encoder.cursor_row ? row - encoder.cursor_row : encoder.cursor_row - row) +
                column_move_bytes(encoder, column);
        if (relative < absolute) {
            const bool down = row > encoder.cursor_row;
            relative_move(out, down ? row - encoder.cursor_row : encoder.cursor_row - row, down ? 'B' : 'A');
        } else {
            out.literal("\x1b[");
            out.number(row + 1);
            if (column != 0) {
                out.byte(';');
                out.number(column + 1);
            }
            out.byte('H');
            encoder.cursor_row = row;
            encoder.cursor_column = column;
            return;
        }
        encoder.cursor_row = row;
    }
    move_column(out, encoder, column);
    encoder.cursor_column = column;
}

// The SGR bytes that make the terminal write in these colours; -1: any.
int colour_change_bytes(const PageEncoder& encoder, int foreground, int background, bool blink) {
    const ShownColours& shown = encoder.sgr;
    const bool reset = !shown.known || blink != shown.blink;
    const bool set_foreground = foreground >= 0 && (reset || foreground != shown.foreground);
    const bool set_background = background >= 0 && (reset || background != shown.background);
    int parts = 0, bytes = 3;                    // CSI ... m
    if (reset) bytes += blink ? 3 : 1, ++parts;  // "0;5" or "0"
    if (set_foreground)
        bytes += static_cast<int>(encoder.colours.foreground[static_cast<std::size_t>(foreground)].size()), ++parts;
    if (set_background)
        bytes += static_cast<int>(encoder.colours.background[static_cast<std::size_t>(background)].size()), ++parts;
    return parts == 0 ? 0 : bytes + parts - 1;
}

void change_colours(Output& out, PageEncoder& encoder, int foreground, int background, bool blink) {
    ShownColours& shown = encoder.sgr;
    const bool reset = !shown.known || blink != shown.blink;
    const bool set_foreground = foreground >= 0 && (reset || foreground != shown.foreground);
    const bool set_background = background >= 0 && (reset || background != shown.background);
    if (!reset && !set_foreground && !set_background) return;
    out.literal("\x1b[");
    char separator = 0;
    if (reset) {
        if (blink) out.literal("0;5");
        else out.byte('0');
        shown = {-1, -1, blink, true};
        separator = ';';
    }
    if (set_foreground) {
        if (separator) out.byte(separator);
        out.text(encoder.colours.foreground[static_cast<std::size_t>(foreground)]);
        shown.foreground = foreground;
        separator = ';';
    }
    if (set_background) {
        if (separator) out.byte(separator);
        out.text(encoder.colours.background[static_cast<std::size_t>(background)]);
        shown.background = background;
    }
    out.byte('m');
}

// One way to draw a look: the glyph, the colours it needs (-1: any) and
// what it costs from the colours the terminal writes in now.
struct Drawing {
    std::uint8_t glyph;
    int foreground, background;
    bool blink;
    int colour_bytes, glyph_bytes;
};

// The UTF-8 length of every glyph, measured once.
struct GlyphLengths {
    std::uint8_t bytes[256]{};
    GlyphLengths() {
        for (int glyph = 0; glyph < 256; ++glyph)
            bytes[glyph] = static_cast<std::uint8_t>(std::strlen(reinterpret_cast<const char*>(cp437_glyphs[glyph])));
    }
};
const GlyphLengths glyph_lengths;

Drawing drawing_of(const PageEncoder& encoder, std::uint8_t glyph, int foreground, int background, bool blink) {
    return {glyph,
            foreground,
            background,
            blink,
            colour_change_bytes(encoder, foreground, background, blink),
            glyph_lengths.bytes[glyph]};
}

int cost_of(const Drawing& drawing) { return drawing.colour_bytes + drawing.glyph_bytes; }

// The cheapest drawing of a cell: a cell of one colour as a blank on that
// background or a full block in that foreground, whichever changes fewer
// colours; two half colours as an upper half block; any other glyph as it is.
Drawing cheapest_drawing(const PageEncoder& encoder, TextCell cell, bool blink_disabled) {
    const CellColours colours = colours_of(cell.attribute, blink_disabled);
    int upper = 0, lower = 0;
    if (!shown_as_halves(cell.character, colours, upper, lower))
        return drawing_of(encoder, cell.character, colours.foreground, colours.background, colours.blink);
    if (upper != lower) {
        const Drawing as_upper = drawing_of(encoder, glyph_upper_half, upper, lower, false);
        const Drawing as_lower = drawing_of(encoder, glyph_lower_half, lower, upper, false);
        return cost_of(as_upper) <= cost_of(as_lower) ? as_upper : as_lower;
    }
    const Drawing as_blank = drawing_of(encoder, glyph_blank, -1, upper, false);
    const Drawing as_full = drawing_of(encoder, glyph_full, upper, -1, false);
    return cost_of(as_blank) <= cost_of(as_full) ? as_blank : as_full;
}

void draw(Output& out, PageEncoder& encoder, const Drawing& drawing) {
    change_colours(out, encoder, drawing.foreground, drawing.background, drawing.blink);
    out.text(reinterpret_cast<const char*>(cp437_glyphs[drawing.glyph]), static_cast<std::size_t>(drawing.glyph_bytes));
}

// Moves the cursor along its row to the page cell `cell`: by drawing the
// unchanged cells in between again when that is shorter and needs no colour
// change, else by a cursor move.
void advance_to(Output& out, PageEncoder& encoder, const TextCell* page, int cell, bool blink_disabled) {
    constexpr int longest_redraw = 4;
    const int row = encoder.top + cell / text_columns, column = encoder.left + cell % text_columns;
    const int gap = column - encoder.cursor_column;
    if (row == encoder.cursor_row && encoder.cursor_column >= 0 && gap > 0 && gap <= longest_redraw) {
        Drawing between[longest_redraw];
        int redraw_bytes = 0;
        for (int i = 0; i < gap && redraw_bytes >= 0; ++i) {
            between[i] = cheapest_drawing(encoder, page[cell - gap + i], blink_disabled);
            redraw_bytes = between[i].colour_bytes == 0 ? redraw_bytes + between[i].glyph_bytes : -1;
        }
        if (redraw_bytes >= 0 && redraw_bytes < column_move_bytes(encoder, column)) {
            for (int i = 0; i < gap; ++i) draw(out, encoder, between[i]);
            encoder.cursor_column = column;
            return;
        }
    }
    move_to(out, encoder, row, column);
}

}  // namespace

CellLook cell_look(TextCell cell, bool blink_disabled) {
    const CellColours colours = colours_of(cell.attribute, blink_disabled);
    int upper = 0, lower = 0;
    if (shown_as_halves(cell.character, colours, upper, lower))
        return look_of_blocks | static_cast<CellLook>(upper << 4 | lower);
    // The three blanks look alike, blinking or not.
    const std::uint8_t glyph = is_blank(cell.character) ? glyph_blank : cell.character;
    return look_of_glyph | static_cast<CellLook>(colours.blink) << 16 | static_cast<CellLook>(glyph) << 8 |
           static_cast<CellLook>(colours.foreground << 4 | colours.background);
}

void prepare_encoder(PageEncoder& encoder, ColourDepth depth) {
    encoder.colours = make_colour_codes(depth);
    forget_terminal(encoder, 0, 0, false);
}

void forget_terminal(PageEncoder& encoder, int top, int left, bool page_ends_window) {
    encoder.top = top;
    encoder.left = left;
    encoder.page_ends_window = page_ends_window;
    encoder.shown_valid = false;
    encoder.cursor_row = encoder.cursor_column = -1;
    encoder.sgr = ShownColours{};
    encoder.length = 0;
}

void encode_page(PageEncoder& encoder, const TextCell* page, std::uint8_t cursor_column, std::uint8_t cursor_row,
                 bool blink_disabled) {
    Output out{encoder.out};
    // Synchronized output: the terminal shows the frame whole.
    out.literal("\x1b[?2026h");
    bool changed = false;
    const bool same_rules = encoder.shown_valid && encoder.shown_blink_disabled == blink_disabled;
    for (int cell = 0; cell < text_cells; ++cell) {
        const TextCell now = page[cell];
        if (same_rules && encoder.shown_cells[cell].character == now.character &&
            encoder.shown_cells[cell].attribute == now.attribute)
            continue;
        encoder.shown_cells[cell] = now;
        const CellLook look = cell_look(now, blink_disabled);
        if (encoder.shown_valid && encoder.shown[cell] == look) continue;
        changed = true;
        advance_to(out, encoder, page, cell, blink_disabled);
        draw(out, encoder, cheapest_drawing(encoder, page[cell], blink_disabled));
        encoder.shown[cell] = look;
        // A glyph in the window's last column leaves the cursor waiting to
        // wrap: where it stands is up to the terminal until the next move.
        if (cell % text_columns == text_columns - 1 && encoder.page_ends_window) encoder.cursor_column = -1;
        else ++encoder.cursor_column;
    }
    if (!changed && encoder.shown_valid && cursor_column == encoder.shown_cursor_column &&
        cursor_row == encoder.shown_cursor_row) {
        encoder.length = 0;
        return;
    }
    move_to(out, encoder, encoder.top + cursor_row - 1, encoder.left + cursor_column - 1);
    out.literal("\x1b[?2026l");
    encoder.length = static_cast<std::size_t>(out.at - encoder.out);
    encoder.shown_valid = true;
    encoder.shown_blink_disabled = blink_disabled;
    encoder.shown_cursor_column = cursor_column;
    encoder.shown_cursor_row = cursor_row;
}

}  // namespace intro::host
