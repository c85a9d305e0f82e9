// Every stored crunched picture, drawn by the system's decoder, against the
// source it was made from, and the limits the stored pictures keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>

#include "crunch_sources.h"
#include "data/art.h"
#include "platform/video.h"
#include "screen/pictures.h"

namespace intro {
namespace {

struct Stored {
    const char* source;
    const CrunchedPicture& picture;
    // What the show is made for: the size of each stored picture and the
    // text-memory offset of its first cell, as the scenes draw it.
    std::uint16_t length;
    std::uint16_t start;
    int lines;
    bool full_screen;
    bool every_cell;
};

const Stored pictures[] = {
    {"titlebox_b", pic_titlebox_b, 637, 0, 25, true, false},
    {"titlebox_a", pic_titlebox_a, 683, 0, 25, true, false},
    {"line_a", pic_line_a, 24, 640, 2, false, false},
    {"line_b", pic_line_b, 25, 640, 2, false, false},
    {"helmet_a", pic_helmet_a, 73, 906, 6, false, false},
    {"helmet_b", pic_helmet_b, 73, 906, 6, false, false},
    {"figure_a", pic_figure_a, 133, 1134, 16, false, false},
    {"figure_b", pic_figure_b, 131, 1134, 16, false, false},
    {"helmet_full", pic_helmet_full, 572, 0, 25, true, false},
    {"face_full", pic_face_full, 680, 0, 25, true, false},
    {"head_a", pic_head_a, 206, 908, 9, false, false},
    {"head_b", pic_head_b, 205, 908, 9, false, false},
    {"title_big", pic_title_big, 2188, 0, 25, true, true},
    {"figure_cave", pic_figure_cave, 1347, 0, 25, true, true},
};

void PrintTo(const Stored& p, std::ostream* out) { *out << p.source; }

crunch::Picture read_source(const Stored& p) {
    return crunch::read_picture(std::string(PICTURE_SOURCE_DIR) + "/" + p.source + ".txt");
}

// The decoder's walk over the bytes, kept apart from drawing: token sizes,
// the cells each line writes and the codes used.
struct Walk {
    std::size_t end = 0;  // where the last token ends
    int new_lines = 0;
    int forbidden_codes = 0;  // 27 and 28-31
    int last_row = -1;        // lowest row written, relative to the start
    int cells = 0;
    bool line_past_79 = false;
    bool every_row_ends_with_new_line = true;
};

Walk walk(const CrunchedPicture& p) {
    Walk w;
    const int start_column = (p.start % 160) / 2;
    int row = 0;
    int column = start_column;
    bool row_has_cells = false;
    std::size_t i = 0;
    while (i < p.length) {
        const std::uint8_t code = p.data[i];
        int cells = 0;
        if (code == 24) {
            ++w.new_lines;
            ++row;
            column = start_column;
            row_has_cells = false;
        } else if (code == 25 || code == 26) {
            cells = p.data[i + 1] + 1;
        } else if (code == 27 || (code >= 28 && code <= 31)) {
            ++w.forbidden_codes;
            cells = code == 27 ? 0 : 1;
        } else if (code >= 32) {
            cells = 1;
        }
        if (cells > 0) {
            column += cells;
            w.cells += cells;
            w.last_row = std::max(w.last_row, row);
            if (column > 80) w.line_past_79 = true;
            row_has_cells = true;
        }
        i += code == 25 ? 2 : code == 26 ? 3 : 1;
    }
    w.end = i;
    w.every_row_ends_with_new_line = !row_has_cells;
    return w;
}

class PictureArtTest : public ::testing::TestWithParam<Stored> {};

// The source's cell `row` rows and `column` columns from its top left, or
// none where the source does not reach.
const crunch::Cell* source_cell(const crunch::Picture& source, int row, int column) {
    if (row < 0 || column < 0) return nullptr;
    const auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(column);
    return r < source.rows.size() && c < source.rows[r].size() ? &source.rows[r][c] : nullptr;
}

TEST_P(PictureArtTest, IsStoredWithTheSizeAndPlaceTheShowDrawsItAt) {
    const Stored& p = GetParam();
    EXPECT_EQ(p.picture.length, p.length) << p.source;
    EXPECT_EQ(p.picture.start, p.start) << p.source;
    EXPECT_EQ(read_source(p).name, std::string("pic_") + p.source) << "the source is named after its picture";
}

TEST_P(PictureArtTest, DecodesToTheSourceCellByCell) {
    const Stored& p = GetParam();
    const crunch::Picture source = read_source(p);
    // A page no picture could leave, to tell written cells from untouched ones.
    constexpr TextCell untouched{0x1C, 0xFF};
    std::fill(std::begin(text_memory), std::end(text_memory), untouched);
    draw_crunched(p.picture);
    int written = 0;
    for (int r = 0; r < text_rows; ++r) {
        for (int x = 0; x < text_columns; ++x) {
            const TextCell cell = text_memory[80 * r + x];
            const crunch::Cell* const in_source = source_cell(source, r - source.start_row, x - source.start_column);
            if (!in_source) {
                EXPECT_TRUE(cell.character == untouched.character && cell.attribute == untouched.attribute)
                    << p.source << ": row " << r << ", column " << x << " is written but not in the source";
                continue;
            }
            ++written;
            const crunch::Cell& want = *in_source;
            EXPECT_EQ(cell.character, want.character) << p.source << ": row " << r << ", column " << x;
            if (want.foreground != crunch::any_colour) {
                EXPECT_EQ(cell.attribute & 0x0F, want.foreground) << p.source << ": row " << r << ", column " << x;
            }
            if (want.background != crunch::any_colour) {
                EXPECT_EQ(cell.attribute >> 4, want.background) << p.source << ": row " << r << ", column " << x;
            }
        }
    }
    EXPECT_EQ(written, walk(p.picture).cells) << p.source << ": a cell is written twice";
}

TEST_P(PictureArtTest, KeepsTheStoredPictureLimits) {
    const Stored& p = GetParam();
    const CrunchedPicture& picture = p.picture;
    const Walk w = walk(picture);
    EXPECT_EQ(picture.start % 2, 0) << p.source;
    EXPECT_EQ(w.end, picture.length) << p.source << ": the last token runs past the length";
    EXPECT_EQ(w.new_lines, p.lines) << p.source;
    EXPECT_EQ(w.forbidden_codes, 0) << p.source;
    EXPECT_FALSE(w.line_past_79) << p.source;
    EXPECT_LE(picture.start / 160 + w.last_row, 24) << p.source;
    EXPECT_LE(picture.start / 2 + (w.last_row + 1) * 80, 2000) << p.source;
    if (p.full_screen) {
        EXPECT_TRUE(w.every_row_ends_with_new_line) << p.source << ": the last row needs its new-line code";
    }
    if (p.every_cell) {
        EXPECT_EQ(w.cells, 2000) << p.source;
    }
}

INSTANTIATE_TEST_SUITE_P(Stored, PictureArtTest, ::testing::ValuesIn(pictures),
                         [](const auto& instance) { return std::string(instance.param.source); });

// The frames that take turns on one spot must cover each other: every cell
// one frame writes the other writes too, so no leftover shows.
struct Pair {
    int first, second;
};

class FramePairTest : public ::testing::TestWithParam<Pair> {};

TEST_P(FramePairTest, FramesWriteTheSameCells) {
    const Stored& a = pictures[GetParam().first];
    const Stored& b = pictures[GetParam().second];
    bool written[2][text_cells];
    for (int k = 0; k < 2; ++k) {
        constexpr TextCell untouched{0x1C, 0xFF};
        std::fill(std::begin(text_memory), std::end(text_memory), untouched);
        draw_crunched((k == 0 ? a : b).picture);
        for (int i = 0; i < text_cells; ++i)
            written[k][i] =
                text_memory[i].character != untouched.character || text_memory[i].attribute != untouched.attribute;
    }
    for (int i = 0; i < text_cells; ++i)
        EXPECT_EQ(written[0][i], written[1][i])
            << a.source << " / " << b.source << ": row " << i / 80 << ", column " << i % 80;
}

INSTANTIATE_TEST_SUITE_P(Frames, FramePairTest, ::testing::Values(Pair{4, 5}, Pair{6, 7}, Pair{10, 11}),
                         [](const auto& instance) {
                             return std::string(pictures[instance.param.first].source) + "_pair";
                         });

// The small pictures sit on the full pictures they are drawn over.
bool blank(TextCell c) {
    return (c.character == 0x20 && (c.attribute >> 4) == 0) || (c.character == 0xDF && c.attribute == 0x00) ||
           (c.character == 0xDB && (c.attribute & 0x0F) == 0);
}

bool same_look(TextCell a, TextCell b) {
    if (blank(a) && blank(b)) return true;
    if (a.character == 0xDB && b.character == 0xDB) return (a.attribute & 0x0F) == (b.attribute & 0x0F);
    if (a.character == 0x20 && b.character == 0x20) return (a.attribute >> 4) == (b.attribute >> 4);
    return a.character == b.character && a.attribute == b.attribute;
}

// A frame cut from the full picture looks the same on it, except at the
// cells it animates (`changed_cells` at most); a picture drawn over another
// (the figure, the line) blanks no cell that the full picture draws.
struct Overlay {
    int full, small;
    bool frame;
    int changed_cells;
};

class OverlayTest : public ::testing::TestWithParam<Overlay> {};

TEST_P(OverlayTest, SmallPictureFitsTheFullPicture) {
    const Overlay& o = GetParam();
    const Stored& full = pictures[o.full];
    const Stored& small = pictures[o.small];
    std::fill(std::begin(text_memory), std::end(text_memory), TextCell{0xDF, 0x00});
    draw_crunched(full.picture);
    TextCell page[text_cells];
    std::copy(std::begin(text_memory), std::end(text_memory), page);
    draw_crunched(small.picture);
    int changed = 0;
    for (int i = 0; i < text_cells; ++i) {
        if (o.frame) {
            changed += !same_look(page[i], text_memory[i]);
        } else if (blank(text_memory[i])) {
            EXPECT_TRUE(blank(page[i])) << small.source << " hides " << full.source << " at row " << i / 80
                                        << ", column " << i % 80;
        }
    }
    EXPECT_LE(changed, o.changed_cells) << small.source << " over " << full.source;
}

INSTANTIATE_TEST_SUITE_P(Scenes, OverlayTest,
                         ::testing::Values(Overlay{8, 4, true, 0}, Overlay{8, 5, true, 8}, Overlay{9, 10, true, 0},
                                           Overlay{9, 11, true, 8}, Overlay{8, 6, false, 0}, Overlay{8, 7, false, 0},
                                           Overlay{9, 6, false, 0}, Overlay{9, 7, false, 0}, Overlay{8, 2, false, 0},
                                           Overlay{8, 3, false, 0}, Overlay{9, 2, false, 0}),
                         [](const auto& instance) {
                             return std::string(pictures[instance.param.small].source) + "_over_" +
                                    pictures[instance.param.full].source;
                         });

}  // namespace
}  // namespace intro
