// The terminal's page encoder, played into a model terminal that follows the
// sequences as xterm does (cursor moves, SGR colours, glyphs, the wrap that a
// glyph in the last column leaves pending): after every frame the model must
// look like the page, cell by cell, whatever cells the encoder chose to send.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/cp437.h"
#include "platform/host/terminal/page_encoder.h"
#include "platform/video.h"

namespace {

using namespace intro;
using namespace intro::host;

// 16 colours: the codes the encoder sends are plain ANSI numbers.
struct ModelTerminal {
    struct Cell {
        std::uint8_t glyph = 0x20;
        int foreground = -1, background = -1;
        bool blink = false;
    };
    int width, height;
    std::vector<Cell> cells;
    int row = 0, column = 0;
    bool wrap_pending = false;
    int foreground = -1, background = -1;
    bool blink = false;
    std::vector<std::string> faults;

    ModelTerminal(int w, int h) : width(w), height(h), cells(static_cast<std::size_t>(w * h)) {}

    static int ansi_to_vga(int ansi) {
        static constexpr int vga_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        return vga_of_ansi[ansi];
    }

    void sgr(const std::vector<int>& params) {
        for (int p : params) {
            if (p == 0) foreground = background = -1, blink = false;
            else if (p == 5) blink = true;
            else if (p >= 30 && p <= 37) foreground = ansi_to_vga(p - 30);
            else if (p >= 90 && p <= 97) foreground = ansi_to_vga(p - 90) + 8;
            else if (p >= 40 && p <= 47) background = ansi_to_vga(p - 40);
            else if (p >= 100 && p <= 107) background = ansi_to_vga(p - 100) + 8;
            else faults.push_back("SGR " + std::to_string(p));
        }
    }

    void control(const std::string& params, char final_byte) {
        std::vector<int> numbers;
        std::size_t at = 0;
        bool private_mode = !params.empty() && params[0] == '?';
        if (private_mode) at = 1;
        while (at <= params.size()) {
            const std::size_t end = params.find(';', at);
            const std::string part = params.substr(at, end == std::string::npos ? std::string::npos : end - at);
            numbers.push_back(part.empty() ? 0 : std::stoi(part));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        if (private_mode) return;  // synchronized output
        const int n = numbers.empty() || numbers[0] == 0 ? 1 : numbers[0];
        if (final_byte == 'm') {
            sgr(numbers);
            return;
        }
        wrap_pending = false;
        switch (final_byte) {
            case 'H':
                row = n - 1;
                column = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] - 1 : 0;
                break;
            case 'G': column = n - 1; break;
            case 'C': column = std::min(column + n, width - 1); break;
            case 'D': column = std::max(column - n, 0); break;
            case 'A': row = std::max(row - n, 0); break;
            case 'B': row = std::min(row + n, height - 1); break;
            default: faults.push_back(std::string("CSI ") + final_byte);
        }
    }

    void glyph(const std::string& utf8) {
        std::uint8_t byte = 0x20;
        if (utf8 != " " && !utf8_to_cp437(utf8, byte)) faults.push_back("glyph " + utf8);
        if (wrap_pending) faults.emplace_back("a glyph written past the last column");
        cells[static_cast<std::size_t>(row * width + column)] = {byte, foreground, background, blink};
        if (column == width - 1) wrap_pending = true;
        else ++column;
    }

    void feed(const char* data, std::size_t length) {
        std::size_t i = 0;
        while (i < length) {
            if (data[i] == '\x1b') {
                std::size_t end = i + 2;
                while (end < length && !(data[end] >= 0x40 && data[end] <= 0x7E)) ++end;
                control(std::string(data + i + 2, end - i - 2), data[end]);
                i = end + 1;
                continue;
            }
            std::size_t bytes = 1;
            const auto lead = static_cast<unsigned char>(data[i]);
            if (lead >= 0xF0) bytes = 4;
            else if (lead >= 0xE0) bytes = 3;
            else if (lead >= 0xC0) bytes = 2;
            glyph(std::string(data + i, bytes));
            i += bytes;
        }
    }

    // The look of a window cell, keyed as the encoder keys a page cell;
    // 0 where a terminal's default colour shows, which no page cell has.
    CellLook look(int r, int x) const {
        const Cell& cell = cells[static_cast<std::size_t>(r * width + x)];
        int upper = -2, lower = -2;
        switch (cell.glyph) {
            case 0xDF: upper = cell.foreground, lower = cell.background; break;
            case 0xDC: upper = cell.background, lower = cell.foreground; break;
            case 0xDB: upper = lower = cell.foreground; break;
            case 0x20: upper = lower = cell.background; break;
            default: break;
        }
        if (upper != -2 && !cell.blink) {
            if (upper < 0 || lower < 0) return 0;
            return cell_look({0xDF, static_cast<std::uint8_t>(lower << 4 | upper)}, true);
        }
        if (cell.foreground < 0 || cell.background < 0) return 0;
        if (cell.blink)
            return cell_look({cell.glyph, static_cast<std::uint8_t>((cell.background | 8) << 4 | cell.foreground)},
                             false);
        return cell_look({cell.glyph, static_cast<std::uint8_t>(cell.background << 4 | cell.foreground)}, true);
    }
};

struct Placement {
    int width, height;
};

class PageEncoderTest : public ::testing::TestWithParam<Placement> {};

std::uint32_t next_random(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

TEST_P(PageEncoderTest, TheTerminalLooksLikeThePageAfterEveryFrame) {
    const Placement placement = GetParam();
    const int top = (placement.height - text_rows) / 2, left = (placement.width - text_columns) / 2;
    static PageEncoder encoder;
    prepare_encoder(encoder, ColourDepth::ansi16);
    forget_terminal(encoder, top, left, left + text_columns == placement.width);
    ModelTerminal terminal(placement.width, placement.height);
    static constexpr std::uint8_t glyphs[] = {0xDF, 0xDF, 0xDF, 0xDC, 0xDB, 0x20, 0x00, 0xFF, 'A', 0xB0, 0x01};
    std::vector<TextCell> page(text_cells, TextCell{0xDF, 0x00});
    std::uint32_t random = 12345;
    for (int frame = 0; frame < 300; ++frame) {
        // A few cells, a run, or the whole page changes; colours drawn from a
        // few so that neighbours often share one.
        const int changes = frame % 50 == 0 ? text_cells : static_cast<int>(next_random(random) % 300);
        for (int i = 0; i < changes; ++i) {
            const int cell = changes == text_cells ? i : static_cast<int>(next_random(random) % text_cells);
            const std::uint32_t pick = next_random(random);
            page[static_cast<std::size_t>(cell)] = {
                glyphs[pick % sizeof glyphs], static_cast<std::uint8_t>((pick >> 8) % 4 * 0x35 ^ (pick >> 12) % 3)};
        }
        const std::uint8_t cursor_column = frame % 7 == 0 ? 80 : 1, cursor_row = frame % 11 == 0 ? 1 : 25;
        // Blinking stays enabled on the first frames, as before disable_blink.
        const bool blink_disabled = frame >= 5;
        encode_page(encoder, page.data(), cursor_column, cursor_row, blink_disabled);
        terminal.feed(encoder.out, encoder.length);
        ASSERT_TRUE(terminal.faults.empty()) << terminal.faults.front() << " in frame " << frame;
        for (int cell = 0; cell < text_cells; ++cell) {
            const int r = top + cell / text_columns, x = left + cell % text_columns;
            ASSERT_EQ(terminal.look(r, x), cell_look(page[static_cast<std::size_t>(cell)], blink_disabled))
                << "frame " << frame << ", row " << cell / text_columns << ", column " << cell % text_columns;
        }
        EXPECT_EQ(terminal.row, top + cursor_row - 1) << "frame " << frame;
        EXPECT_EQ(terminal.column, left + cursor_column - 1) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, PageEncoderTest,
                         ::testing::Values(Placement{80, 25}, Placement{100, 30}, Placement{81, 26},
                                           Placement{250, 70}));

TEST(PageEncoder, AnUnchangedPageSendsNothingAndAMovedCursorOnlyAMove) {
    static PageEncoder encoder;
    prepare_encoder(encoder, ColourDepth::truecolour);
    forget_terminal(encoder, 0, 0, true);
    std::vector<TextCell> page(text_cells, TextCell{0xDF, 0x1E});
    encode_page(encoder, page.data(), 1, 25, true);
    EXPECT_GT(encoder.length, std::size_t{text_cells});
    encode_page(encoder, page.data(), 1, 25, true);
    EXPECT_EQ(encoder.length, 0u);
    encode_page(encoder, page.data(), 5, 25, true);
    EXPECT_EQ(std::string(encoder.out, encoder.length), "\x1b[?2026h\x1b[5G\x1b[?2026l");
}

// Cells next to each other need no move; one colour is a blank on the
// background already set, and a colour change names only what changes.
TEST(PageEncoder, NeighboursNeedNoMoveAndOneColourCellsTheCheaperGlyph) {
    static PageEncoder encoder;
    prepare_encoder(encoder, ColourDepth::ansi16);
    forget_terminal(encoder, 0, 0, true);
    std::vector<TextCell> page(text_cells, TextCell{0xDF, 0x00});
    encode_page(encoder, page.data(), 1, 1, true);
    page[0] = {0xDF, 0x44};  // red over red
    page[1] = {0xDF, 0x41};  // blue over red
    page[2] = {0xDF, 0x14};  // red over blue: the lower half block, no colour change
    page[3] = {0xDB, 0x07};  // a full block of grey: a blank on grey, two bytes shorter
    page[4] = {0xDB, 0x47};  // the same look again: only its glyph
    encode_page(encoder, page.data(), 6, 1, true);
    EXPECT_EQ(std::string(encoder.out, encoder.length),
              "\x1b[?2026h\x1b[41m \x1b[34m\xe2\x96\x80\xe2\x96\x84\x1b[47m  \x1b[?2026l");
}

}  // namespace
