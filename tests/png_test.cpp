// The frames that --screen-at writes as PNG, against Debian's ansilove
// rendering of the same text pages (ansilove -t bin -c 80 -i -b 9: 9-pixel
// cells, iCE colours, that is bright backgrounds). Both draw the VGA's 8x16
// font, so every glyph must come out identical; the one thing ansilove does
// not draw is the hardware cursor.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/pc/vga_palette.h"
#include "tests/png_file.h"
#include "tests/test_paths.h"

namespace {

constexpr int columns = 80, rows = 25, cell_width = 9, cell_height = 16;
constexpr int width = columns * cell_width, height = rows * cell_height;

// Pages of nothing but half blocks, one from each scene.
constexpr std::uint64_t half_block_ticks[] = {2100, 2400, 6100, 9600, 11500};
// The pictures (scene 1 beat 96, scene 2 beat 1, scene 3 beats 1, 560 and
// 576) and pages with text and status lines over the half blocks.
constexpr std::uint64_t picture_ticks[] = {2685, 4609, 6913, 9149, 9213, 2600, 3400, 3500};
// The cursor sits in the bottom-left cell until scene 3; at tick 2400 it is in
// the lit half of its blink cycle, at 2685 in the dark half.
constexpr std::uint64_t cursor_lit_tick = 2400, cursor_dark_tick = 2685;

using intro::testing::read_png;
using intro::testing::Rgb;
using Picture = intro::testing::PngPicture;

struct Page {
    std::vector<std::uint8_t> bytes;  // the 4000-byte text page
    Picture ours, ansilove;
    static std::size_t cell(int column, int row) { return static_cast<std::size_t>(row * columns + column); }
    std::uint8_t character(int column, int row) const { return bytes[2 * cell(column, row)]; }
    std::uint8_t attribute(int column, int row) const { return bytes[2 * cell(column, row) + 1]; }
};

// The cells whose pixels differ, with the scan lines (bit n: line n) that do.
std::map<std::pair<int, int>, unsigned> differing_cells(const Page& page) {
    std::map<std::pair<int, int>, unsigned> cells;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!(page.ours.at(x, y) == page.ansilove.at(x, y)))
                cells[{x / cell_width, y / cell_height}] |= 1u << (y % cell_height);
    return cells;
}

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ScreenPng : public ::testing::Test {
protected:
    static inline std::map<std::uint64_t, Page> pages;

    // One headless run writes every page twice, as PNG and as raw bytes, and
    // ansilove renders each raw page.
    static void SetUpTestSuite() {
        const std::string stem = intro::testing::temp_path("screen_");
        std::vector<std::uint64_t> ticks(std::begin(half_block_ticks), std::end(half_block_ticks));
        ticks.insert(ticks.end(), std::begin(picture_ticks), std::end(picture_ticks));
        std::string command = std::string(INTRO_BINARY) + " --headless --sound off";
        for (const std::uint64_t tick : ticks) {
            const std::string name = stem + std::to_string(tick);
            command += " --screen-at " + std::to_string(tick) + ":" + name + ".png";
            command += " --screen-at " + std::to_string(tick) + ":" + name + ".bin";
        }
        ASSERT_EQ(run(command + " > /dev/null"), 0) << command;
        for (const std::uint64_t tick : ticks) {
            const std::string name = stem + std::to_string(tick);
            ASSERT_EQ(run(std::string(ANSILOVE_BINARY) + " -q -t bin -c 80 -i -b 9 -o " + name + "_ansilove.png " +
                          name + ".bin > /dev/null"),
                      0);
            Page& page = pages[tick];
            std::ifstream bin(name + ".bin", std::ios::binary);
            page.bytes.assign(std::istreambuf_iterator<char>(bin), {});
            page.ours = read_png(name + ".png");
            page.ansilove = read_png(name + "_ansilove.png");
            for (const char* suffix : {".png", ".bin", "_ansilove.png"}) std::remove((name + suffix).c_str());
        }
    }

    static const Page& page(std::uint64_t tick) { return pages.at(tick); }

    void SetUp() override {
        for (const auto& [tick, page] : pages) {
            ASSERT_EQ(page.bytes.size(), 4000u) << "tick " << tick;
            ASSERT_EQ(page.ours.width, unsigned{width}) << "tick " << tick;
            ASSERT_EQ(page.ours.height, unsigned{height}) << "tick " << tick;
            ASSERT_EQ(page.ansilove.width, unsigned{width}) << "tick " << tick;
            ASSERT_EQ(page.ansilove.height, unsigned{height}) << "tick " << tick;
        }
    }
};

constexpr unsigned cursor_lines = 1u << 13 | 1u << 14;

// The hardware cursor, where it shows, covers lines 13 and 14 of its cell in
// the cell's foreground colour; nothing else may differ.
void expect_only_the_cursor_differs(const Page& page, std::uint64_t tick) {
    for (const auto& [cell, lines] : differing_cells(page)) {
        const auto [column, row] = cell;
        SCOPED_TRACE(testing::Message() << "tick " << tick << ", cell " << column << "," << row << ", glyph 0x"
                                        << std::hex << int{page.character(column, row)});
        EXPECT_TRUE(column == 0 && (row == 24 || row == 0)) << "not where the show puts the cursor";
        EXPECT_EQ(lines, cursor_lines);
        const intro::host::Rgb fg = intro::host::vga_palette[page.attribute(column, row) & 0x0F];
        EXPECT_EQ(page.ours.at(column * cell_width, row * cell_height + 13), (Rgb{fg.red, fg.green, fg.blue}));
    }
}

TEST_F(ScreenPng, HalfBlockPagesArePixelIdenticalToAnsilove) {
    for (const std::uint64_t tick : half_block_ticks) {
        const Page& p = page(tick);
        for (std::size_t cell = 0; cell < columns * rows; ++cell)
            ASSERT_EQ(p.bytes[2 * cell], 0xDF) << "tick " << tick << " is not a half-block page";
        expect_only_the_cursor_differs(p, tick);
    }
}

TEST_F(ScreenPng, PicturePagesMatchAnsiloveGlyphForGlyph) {
    for (const std::uint64_t tick : picture_ticks) {
        const Page& p = page(tick);
        std::map<std::uint8_t, int> other_glyphs;
        for (std::size_t cell = 0; cell < columns * rows; ++cell)
            if (p.bytes[2 * cell] != 0xDF) ++other_glyphs[p.bytes[2 * cell]];
        int differing_glyph_cells = 0;
        for (const auto& [cell, lines] : differing_cells(p)) differing_glyph_cells += lines != cursor_lines;
        std::printf("tick %llu: %zu kinds of glyph besides the half block, %d cells drawn differently\n",
                    static_cast<unsigned long long>(tick), other_glyphs.size(), differing_glyph_cells);
        EXPECT_FALSE(other_glyphs.empty()) << "tick " << tick << " shows no picture";
        expect_only_the_cursor_differs(p, tick);
    }
}

TEST_F(ScreenPng, CursorShowsAtTheShowsVirtualTime) {
    const auto lit = differing_cells(page(cursor_lit_tick));
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit.begin()->first, (std::pair{0, 24}));
    EXPECT_EQ(lit.begin()->second, cursor_lines);
    // Dark, though the cell's colours would show it.
    const Page& dark = page(cursor_dark_tick);
    ASSERT_NE(dark.attribute(0, 24) & 0x0F, dark.attribute(0, 24) >> 4);
    EXPECT_TRUE(differing_cells(dark).empty());
}

TEST_F(ScreenPng, FramesAreSixteenColourPalettePicturesOfTheVgaDac) {
    const Picture& picture = page(half_block_ticks[0]).ours;
    ASSERT_EQ(picture.colour_map.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        const intro::host::Rgb dac = intro::host::vga_palette[i];
        EXPECT_EQ(picture.colour_map[i], (Rgb{dac.red, dac.green, dac.blue})) << "colour " << i;
    }
    EXPECT_EQ(picture.colour_map[6], (Rgb{0xAA, 0x55, 0x00}));
}

}  // namespace
