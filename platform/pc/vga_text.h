// The VGA in text mode 3: turns the 80x25 text page into the 720x400 picture
// the card sends to the monitor. The one place where text becomes pixels; the
// window, video, PNG and web backends all draw through it.
//
// A frame is 80x25 cells of 9x16 pixels: the glyph's 8 columns, then a 9th
// that is the background, except for characters 0xC0-0xDF (line graphics),
// where it repeats the 8th so box lines and blocks join up. The font's half
// blocks split a cell at line 7: 0xDF covers lines 0-6, 0xDC lines 7-15.
// Colours are the 16 DAC colours of vga_palette.h. Attribute bit 7 is a
// bright background once disable_blink ran; before that it makes the cell's
// foreground blink and the background has only 8 colours, as on the card.
// The hardware cursor is the BIOS's mode 3 shape, scan lines 13 and 14 of its
// cell across all 9 columns, laid over the glyph in the cell's foreground.
//
// Time enters only through VgaPhase, which the caller computes from its own
// clock: a window from the wall clock, a video export or a PNG from the show's
// virtual time. The card blinks from its vertical refresh (70.09 Hz): the
// cursor turns on or off every 8 frames, blinking characters every 16.
//
// How a backend shows the current page:
//
//   const VgaPhase phase = vga_phase_at(elapsed_ns);
//   // (a) palette indices 0-15, one byte a pixel (PNG, video):
//   std::uint8_t indices[vga_width * vga_height];
//   render_vga_indices(vga_screen_now(), phase, indices, vga_width);
//   // (b) 32-bit pixels into a buffer with its own pitch in bytes, e.g. an
//   //     SDL_PIXELFORMAT_XRGB8888 streaming texture, or RGBA bytes for a
//   //     web canvas (vga_colours_rgba_bytes()):
//   render_vga_32(vga_screen_now(), phase, vga_colours_xrgb8888(), pixels, pitch_bytes);
//   // The palette as RGB, for a PNG or a pal8 video stream: vga_palette[16].
//
// Rendering allocates nothing, reads nothing but its arguments and the font,
// and takes well under a millisecond a frame.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/pc/vga_palette.h"
#include "platform/video.h"

namespace intro::host {

constexpr int vga_cell_width = 9;
constexpr int vga_cell_height = 16;
constexpr int vga_width = text_columns * vga_cell_width;  // 720
constexpr int vga_height = text_rows * vga_cell_height;   // 400

// The character generator: glyph c, scan line n is vga_font[c][n], bit 7 the
// leftmost pixel. Generated at build time (tools/font).
extern const std::uint8_t vga_font[256][16];

// What the card shows besides the page's bytes.
struct VgaScreen {
    const TextCell* cells;  // text_cells of them, row by row
    int cursor_column;      // 0-based cell of the hardware cursor; a position
    int cursor_row;         // off the page shows no cursor, as on the card
    bool blink_enabled;     // attribute bit 7 blinks instead of brightening
};

// The current text_memory, with the cursor where place_cursor put it and the
// blink state that disable_blink left.
VgaScreen vga_screen_now();

// Where the card's two blink cycles stand.
struct VgaPhase {
    bool cursor_lit;      // false also hides the cursor altogether
    bool characters_lit;  // blinking characters show their foreground
};

// Mode 3's vertical refresh: the 28.322 MHz dot clock over 900 dots by 449
// lines, 70.087 frames a second.
constexpr std::uint64_t vga_dot_clock_hz = 28'322'000;
constexpr std::uint64_t vga_dots_per_frame = 900 * 449;
constexpr int vga_cursor_blink_frames = 8;      // on 8 frames, off 8
constexpr int vga_character_blink_frames = 16;  // on 16 frames, off 16

// Whole frames the card has shown after elapsed_ns (exact, no drift).
std::uint64_t vga_frames_at(std::uint64_t elapsed_ns);
// Both cycles start lit at 0.
VgaPhase vga_phase_at(std::uint64_t elapsed_ns);
// The first nanosecond after elapsed_ns at which the cursor or the
// characters turn on or off.
std::uint64_t vga_next_blink_turn_ns(std::uint64_t elapsed_ns);

// The frame as palette indices 0-15, one byte a pixel; pitch counts bytes
// from one scan line to the next (at least vga_width).
void render_vga_indices(const VgaScreen& screen, VgaPhase phase, std::uint8_t* pixels, std::size_t pitch_bytes);

// The 16 colours as 32-bit pixels of one layout.
using VgaColours32 = std::array<std::uint32_t, 16>;
// 0xFFRRGGBB: SDL's XRGB8888 and ARGB8888 (opaque).
VgaColours32 vga_colours_xrgb8888();
// Bytes R, G, B, 0xFF in memory, whatever the host's byte order: RGBA32 for
// a canvas's ImageData, libpng, or FFmpeg's rgba.
VgaColours32 vga_colours_rgba_bytes();

// The frame as 32-bit pixels from `colours`; pixels must be 4-byte aligned
// and pitch_bytes (at least 4 * vga_width) a multiple of 4.
void render_vga_32(const VgaScreen& screen, VgaPhase phase, const VgaColours32& colours, void* pixels,
                   std::size_t pitch_bytes);

}  // namespace intro::host
