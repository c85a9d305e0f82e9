#include "platform/pc/vga_text.h"

#include <bit>
#include <cstring>

#include "platform/pc/machine.h"
#include "platform/pc/timebase.h"

namespace intro::host {

namespace {

// The BIOS's mode 3 cursor: start line 13, end line 14 of a 16-line cell.
constexpr int cursor_first_line = 13;
constexpr int cursor_last_line = 14;

// For each glyph byte, its 8 dots as all-ones or all-zeros pixels, so that a
// dot becomes background ^ (mask & (foreground ^ background)) with no branch.
template <typename Pixel>
constexpr std::array<std::array<Pixel, 8>, 256> make_dot_masks() {
    std::array<std::array<Pixel, 8>, 256> masks{};
    for (std::size_t bits = 0; bits < 256; ++bits)
        for (std::size_t x = 0; x < 8; ++x)
            masks[bits][x] = (bits >> (7 - x)) & 1 ? static_cast<Pixel>(~Pixel{0}) : Pixel{0};
    return masks;
}
template <typename Pixel>
constexpr std::array<std::array<Pixel, 8>, 256> dot_masks = make_dot_masks<Pixel>();

// The 8 dots are written as 64-bit words of pixels, each colour repeated
// across a word.
using Word = std::uint64_t;
template <typename Pixel>
constexpr int pixels_per_word = sizeof(Word) / sizeof(Pixel);
template <typename Pixel>
constexpr Word repeated(Pixel pixel) {
    return Word{pixel} * (~Word{0} / static_cast<Pixel>(~Pixel{0}));
}

// One cell as a text row's scan lines see it.
template <typename Pixel>
struct CellLook {
    const std::uint8_t* glyph;
    bool line_graphics;  // 0xC0-0xDF: the 9th column repeats the 8th
    Pixel foreground, background;
    Word background_word, difference_word;
};

template <typename Pixel>
CellLook<Pixel> look_of(TextCell cell, bool blink_enabled, bool characters_lit, const Pixel* colours) {
    const std::uint8_t attribute = cell.attribute;
    int foreground = attribute & 0x0F, background = attribute >> 4;
    if (blink_enabled) {
        background &= 0x07;
        if ((attribute & 0x80) && !characters_lit) foreground = background;
    }
    const Pixel fore = colours[foreground], back = colours[background];
    const bool line_graphics = (cell.character & 0xE0) == 0xC0;
    const Word difference = repeated(static_cast<Pixel>(fore ^ back));
    return {vga_font[cell.character], line_graphics, fore, back, repeated(back), difference};
}

// Both outputs share this walk; only the pixel type and colour table differ.
template <typename Pixel>
void render(const VgaScreen& screen, VgaPhase phase, const Pixel* colours, std::uint8_t* first_line,
            std::size_t pitch_bytes) {
    CellLook<Pixel> looks[text_columns];
    for (int row = 0; row < text_rows; ++row) {
        for (int column = 0; column < text_columns; ++column)
            looks[column] =
                look_of(screen.cells[row * text_columns + column], screen.blink_enabled, phase.characters_lit, colours);
        const bool cursor_here = phase.cursor_lit && screen.cursor_row == row && screen.cursor_column >= 0 &&
                                 screen.cursor_column < text_columns;
        for (std::size_t line = 0; line < vga_cell_height; ++line) {
            const std::size_t scan_line = static_cast<std::size_t>(row) * vga_cell_height + line;
            auto* const line_start = reinterpret_cast<Pixel*>(first_line + scan_line * pitch_bytes);
            Pixel* out = line_start;
            for (const CellLook<Pixel>& look : looks) {
                const std::uint8_t bits = look.glyph[line];
                const Pixel* const mask = dot_masks<Pixel>[bits].data();
                for (int x = 0; x < 8; x += pixels_per_word<Pixel>) {
                    Word dots = 0;
                    std::memcpy(&dots, mask + x, sizeof dots);
                    dots = look.background_word ^ (dots & look.difference_word);
                    std::memcpy(out + x, &dots, sizeof dots);
                }
                out[8] = look.line_graphics && (bits & 1) ? look.foreground : look.background;
                out += vga_cell_width;
            }
            if (cursor_here && line >= cursor_first_line && line <= cursor_last_line) {
                // The card lays the cursor over the glyph's dots, so it takes
                // the foreground as the attribute leaves it, blinking included.
                Pixel* const cursor = line_start + screen.cursor_column * vga_cell_width;
                for (int x = 0; x < vga_cell_width; ++x) cursor[x] = looks[screen.cursor_column].foreground;
            }
        }
    }
}

constexpr std::uint8_t identity_indices[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

VgaScreen vga_screen_now() { return {text_memory, cursor_column() - 1, cursor_row() - 1, !blink_disabled()}; }

std::uint64_t vga_frames_at(std::uint64_t elapsed_ns) {
    return scale_exactly(elapsed_ns, vga_dot_clock_hz, vga_dots_per_frame * ns_per_second, Rounding::down);
}

std::uint64_t vga_next_blink_turn_ns(std::uint64_t elapsed_ns) {
    // Every blink the card has is a whole number of cursor periods.
    const std::uint64_t turn = (vga_frames_at(elapsed_ns) / vga_cursor_blink_frames + 1) * vga_cursor_blink_frames;
    return scale_exactly(turn, vga_dots_per_frame * ns_per_second, vga_dot_clock_hz, Rounding::up);
}

VgaPhase vga_phase_at(std::uint64_t elapsed_ns) {
    const std::uint64_t frames = vga_frames_at(elapsed_ns);
    return {frames / vga_cursor_blink_frames % 2 == 0, frames / vga_character_blink_frames % 2 == 0};
}

void render_vga_indices(const VgaScreen& screen, VgaPhase phase, std::uint8_t* pixels, std::size_t pitch_bytes) {
    render(screen, phase, identity_indices, pixels, pitch_bytes);
}

VgaColours32 vga_colours_xrgb8888() {
    VgaColours32 colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = 0xFF000000u | std::uint32_t{vga_palette[i].red} << 16 | std::uint32_t{vga_palette[i].green} << 8 |
                     vga_palette[i].blue;
    return colours;
}

VgaColours32 vga_colours_rgba_bytes() {
    VgaColours32 colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::uint32_t r = vga_palette[i].red, g = vga_palette[i].green, b = vga_palette[i].blue, a = 0xFF;
        colours[i] = std::endian::native == std::endian::little ? r | g << 8 | b << 16 | a << 24
                                                                : r << 24 | g << 16 | b << 8 | a;
    }
    return colours;
}

void render_vga_32(const VgaScreen& screen, VgaPhase phase, const VgaColours32& colours, void* pixels,
                   std::size_t pitch_bytes) {
    render(screen, phase, colours.data(), static_cast<std::uint8_t*>(pixels), pitch_bytes);
}

}  // namespace intro::host
