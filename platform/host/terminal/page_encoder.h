// The text page as terminal output: the glyphs, colour changes and cursor
// moves that turn what the terminal shows into what text memory holds, in
// as few bytes as the terminal's own state allows. Pure: it writes into its
// own buffer and keeps track of what the terminal shows; the caller sends it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/host/terminal/colours.h"
#include "platform/video.h"

namespace intro::host {

// What a cell looks like to the viewer; equal keys look the same. A cell of
// half blocks, full block or blank is its two half colours; any other glyph
// is itself with its two colours (and its blinking, while that is enabled).
using CellLook = std::uint32_t;

struct PageEncoder {
    ColourCodes colours;
    int top = 0, left = 0;          // where the page's cell (0, 0) stands in the window
    bool page_ends_window = false;  // the page's last column is the window's
    CellLook shown[text_cells]{};
    TextCell shown_cells[text_cells]{};  // the cells those looks were taken from
    bool shown_valid = false;
    bool shown_blink_disabled = false;
    std::uint8_t shown_cursor_column = 0, shown_cursor_row = 0;
    // The terminal between frames: its cursor in window cells (-1: unknown)
    // and the colours it writes in.
    int cursor_row = -1, cursor_column = -1;
    ShownColours sgr;
    // One frame; the worst, every cell moved to and recoloured, fits.
    char out[160 * 1024];
    std::size_t length = 0;
};

void prepare_encoder(PageEncoder& encoder, ColourDepth depth);
// The window was cleared or written over: every cell is drawn again, and the
// cursor and the colours are taken as unknown.
void forget_terminal(PageEncoder& encoder, int top, int left, bool page_ends_window);
// The output that shows `page` and the cursor (1-based, as place_cursor
// took it), inside one synchronized update; none when nothing changed.
void encode_page(PageEncoder& encoder, const TextCell* page, std::uint8_t cursor_column, std::uint8_t cursor_row,
                 bool blink_disabled);

CellLook cell_look(TextCell cell, bool blink_disabled);

}  // namespace intro::host
