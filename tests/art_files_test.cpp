// The pieces' way through the text-mode editors' files (tools/art_files): every
// piece exported as .bin and .xb and imported again gives back its source and
// the very bytes the show stores; an exported page holds what the show draws,
// and ansilove draws it as --screen-at shows the show at the tick the piece is
// alone on the screen; pages the show cannot show are refused in one line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "crunch_sources.h"
#include "data/art.h"
#include "image_sources.h"
#include "platform/pc/vga_palette.h"
#include "platform/pc/vga_text.h"
#include "platform/video.h"
#include "screen/pictures.h"
#include "tests/png_file.h"
#include "tests/scratch_folder.h"

namespace intro {
namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Ran {
    int status = -1;
    std::string errors;
};

// Runs a command line, its standard error kept apart.
Ran run(const std::string& command, const std::string& scratch) {
    const std::string errors = scratch + "/stderr";
    const int status = std::system((command + " 2> " + errors).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(errors)};
}

std::string tool() { return ART_FILES_BINARY; }

// What the show stores for each piece, beside its source.
struct Stored {
    const char* source;  // under data/
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> of(const std::uint8_t* data, std::size_t size) { return {data, data + size}; }

const std::vector<Stored>& stored() {
    static const std::vector<Stored> pieces = {
        {"pictures/titlebox_b.txt", of(pic_titlebox_b.data, pic_titlebox_b.length)},
        {"pictures/titlebox_a.txt", of(pic_titlebox_a.data, pic_titlebox_a.length)},
        {"pictures/line_a.txt", of(pic_line_a.data, pic_line_a.length)},
        {"pictures/line_b.txt", of(pic_line_b.data, pic_line_b.length)},
        {"pictures/helmet_a.txt", of(pic_helmet_a.data, pic_helmet_a.length)},
        {"pictures/helmet_b.txt", of(pic_helmet_b.data, pic_helmet_b.length)},
        {"pictures/figure_a.txt", of(pic_figure_a.data, pic_figure_a.length)},
        {"pictures/figure_b.txt", of(pic_figure_b.data, pic_figure_b.length)},
        {"pictures/helmet_full.txt", of(pic_helmet_full.data, pic_helmet_full.length)},
        {"pictures/face_full.txt", of(pic_face_full.data, pic_face_full.length)},
        {"pictures/head_a.txt", of(pic_head_a.data, pic_head_a.length)},
        {"pictures/head_b.txt", of(pic_head_b.data, pic_head_b.length)},
        {"pictures/title_big.txt", of(pic_title_big.data, pic_title_big.length)},
        {"pictures/figure_cave.txt", of(pic_figure_cave.data, pic_figure_cave.length)},
        {"images/scene0_top.txt", of(runs_scene0_top, sizeof runs_scene0_top)},
        {"images/scene0_low.txt", of(runs_scene0_low, sizeof runs_scene0_low)},
        {"images/scene1.txt", of(runs_scene1, sizeof runs_scene1)},
        {"images/scene3_map.txt", of(runs_scene3_map, sizeof runs_scene3_map)},
        {"images/points_a.txt", of(points_a, sizeof points_a)},
        {"images/points_b.txt", of(points_b, sizeof points_b)},
        {"images/noise_pattern.txt", of(noise_pattern, sizeof noise_pattern)},
    };
    return pieces;
}

std::string source_path(const std::string& source) { return std::string(DATA_SOURCE_DIR) + "/" + source; }
bool is_picture(const std::string& source) { return source.rfind("pictures/", 0) == 0; }

// The bytes a source builds to, by the build's own encoders.
std::vector<std::uint8_t> built(const std::string& path, bool picture) {
    if (picture) return crunch::encode(crunch::read_picture(path)).bytes;
    const art::Piece piece = art::read_piece(path);
    if (piece.kind == "image") {
        int split_runs = 0;
        return art::encode_runs(piece.image, split_runs);
    }
    if (piece.kind == "points") {
        std::vector<std::uint8_t> bytes;
        for (const auto& record : piece.points.records) bytes.insert(bytes.end(), record.begin(), record.end());
        return bytes;
    }
    return piece.tile.bytes;
}

class ArtFiles : public intro::testing::ScratchFolderTest {
protected:
    ArtFiles() : ScratchFolderTest("art_files") {}
};

// Export, then import into a new source, for each piece and both formats.
TEST_F(ArtFiles, ExportThenImportGivesBackEverySourceAndItsStoredBytes) {
    for (const Stored& piece : stored()) {
        const std::string source = source_path(piece.source);
        ASSERT_EQ(built(source, is_picture(piece.source)), piece.bytes)
            << piece.source << " is not what the show stores";
        for (const char* ending : {".bin", ".xb"}) {
            SCOPED_TRACE(std::string(piece.source) + " through " + ending);
            const std::string page = scratch + "/page" + ending, again = scratch + "/again.txt";
            ASSERT_EQ(run(tool() + " export " + source + " " + page, scratch).status, 0);
            const Ran imported = run(tool() + " import " + source + " " + page + " " + again, scratch);
            ASSERT_EQ(imported.status, 0) << imported.errors;
            EXPECT_EQ(read_text(again), read_text(source));
            EXPECT_EQ(built(again, is_picture(piece.source)), piece.bytes);
        }
    }
}

// A page's cell as it looks: the colour a blank or full cell does not show is
// left out.
std::pair<std::uint8_t, std::uint8_t> look(std::uint8_t character, std::uint8_t attribute) {
    if (character == 0x00 || character == 0x20 || character == 0xFF) return {0x20, attribute & 0xF0};
    if (character == 0xDB) return {0xDB, attribute & 0x0F};
    return {character, attribute};
}

TEST_F(ArtFiles, AnExportedPictureHoldsTheCellsTheShowDraws) {
    for (const Stored& piece : stored()) {
        if (!is_picture(piece.source)) continue;
        SCOPED_TRACE(piece.source);
        const std::string page = scratch + "/page.bin";
        ASSERT_EQ(run(tool() + " export " + source_path(piece.source) + " " + page, scratch).status, 0);
        const std::vector<std::uint8_t> cells = read_bytes(page);
        ASSERT_EQ(cells.size(), 4000u);
        const crunch::Picture picture = crunch::read_picture(source_path(piece.source));
        // The show draws on a page of black spaces here, so that what the
        // picture does not write looks as the exported page does there.
        for (TextCell& cell : text_memory) cell = {0x20, 0x07};
        draw_crunched(piece.bytes.data(),
                      static_cast<std::uint16_t>(160 * picture.start_row + 2 * picture.start_column),
                      static_cast<std::uint16_t>(piece.bytes.size()));
        for (int k = 0; k < 2000; ++k)
            ASSERT_EQ(look(cells[static_cast<std::size_t>(2 * k)], cells[static_cast<std::size_t>(2 * k + 1)]),
                      look(text_memory[k].character, text_memory[k].attribute))
                << "cell " << k / 80 << "," << k % 80;
    }
}

TEST_F(ArtFiles, AnExportedImageOrTileHoldsItsBytesAsHalfBlocks) {
    struct Case {
        const char* source;
        std::vector<std::uint8_t> unpacked;
        bool texels;
    };
    auto unpacked = [](const std::uint8_t* runs) {
        std::vector<std::uint8_t> bytes(8192, 0);
        unpack_runs(runs, bytes.data());
        return bytes;
    };
    const Case cases[] = {
        {"images/scene0_top.txt", unpacked(runs_scene0_top), false},
        {"images/scene1.txt", unpacked(runs_scene1), false},
        {"images/scene3_map.txt", unpacked(runs_scene3_map), true},
        {"images/noise_pattern.txt", of(noise_pattern, sizeof noise_pattern), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string page = scratch + "/page.bin";
        ASSERT_EQ(run(tool() + " export " + source_path(c.source) + " " + page, scratch).status, 0);
        const std::vector<std::uint8_t> cells = read_bytes(page);
        const int width = c.texels ? 64 : std::string(c.source).find("noise") != std::string::npos ? 16 : 80;
        const int rows = static_cast<int>(cells.size() / 160);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < width; ++column) {
                const std::uint8_t character = cells[static_cast<std::size_t>(2 * (row * 80 + column))],
                                   attribute = cells[static_cast<std::size_t>(2 * (row * 80 + column) + 1)];
                std::uint8_t expected = 0;
                if (c.texels) {
                    // Two texel rows to a page row, each texel stored as k * 17.
                    const int upper = c.unpacked[static_cast<std::size_t>(2 * row * 64 + column)] & 15;
                    const int lower = c.unpacked[static_cast<std::size_t>((2 * row + 1) * 64 + column)] & 15;
                    expected = static_cast<std::uint8_t>(lower << 4 | upper);
                } else {
                    expected = c.unpacked[static_cast<std::size_t>(row * width + column)];
                }
                if (character == 0x20) {
                    EXPECT_EQ(expected, 0) << row << "," << column << ": an image's unwritten cells are blank";
                    continue;
                }
                ASSERT_EQ(character, 0xDF) << row << "," << column;
                ASSERT_EQ(attribute, expected) << row << "," << column;
            }
    }
}

TEST_F(ArtFiles, AnExportedPointObjectHasADotWhereEachRecordLands) {
    for (const char* source : {"images/points_a.txt", "images/points_b.txt"}) {
        SCOPED_TRACE(source);
        const std::string page = scratch + "/page.bin";
        ASSERT_EQ(run(tool() + " export " + source_path(source) + " " + page, scratch).status, 0);
        const std::vector<std::uint8_t> cells = read_bytes(page);
        const art::PointObject object = art::read_piece(source_path(source)).points;
        std::map<std::pair<int, int>, std::uint8_t> dots;
        for (std::size_t i = 0; i < object.records.size(); ++i) {
            const auto [dx, dy] = art::design_offset(object.records[i][0], object.records[i][1]);
            const int row = object.centre_y + dy, column = object.centre_x + dx;
            const std::uint8_t character = cells[static_cast<std::size_t>(2 * (row * 80 + column))],
                               attribute = cells[static_cast<std::size_t>(2 * (row * 80 + column) + 1)];
            EXPECT_TRUE(character == (object.from_grid[i] ? 0xDB : 0xB1) || character == 0xDB) << "record " << i;
            if (object.from_grid[i]) {
                EXPECT_EQ(attribute, object.records[i][2]) << "record " << i;
            }
            dots[{row, column}] = attribute;
        }
        // And nothing else on the page.
        for (std::size_t k = 0; k < cells.size() / 2; ++k)
            if (!dots.contains({static_cast<int>(k / 80), static_cast<int>(k % 80)})) {
                ASSERT_EQ(cells[2 * k], 0x20) << "cell " << k / 80 << "," << k % 80;
            }
    }
}

// The pieces alone on the screen at a tick, with the rows they fill there
// (the title screens and the lake share row 24 with the status line).
struct Shown {
    const char* source;
    std::uint64_t tick;
    int rows;
};

constexpr Shown shown[] = {
    {"pictures/titlebox_a.txt", 2685, 24},  {"pictures/titlebox_b.txt", 3069, 24},
    {"pictures/helmet_full.txt", 4609, 25}, {"pictures/face_full.txt", 6913, 25},
    {"pictures/title_big.txt", 9149, 25},   {"pictures/figure_cave.txt", 9213, 25},
    {"images/scene1.txt", 2525, 24},
};

TEST_F(ArtFiles, AnsiloveDrawsAnExportedPageAsTheShowShowsIt) {
    std::string command = std::string(INTRO_BINARY) + " --headless --sound off";
    for (const Shown& s : shown)
        command += " --screen-at " + std::to_string(s.tick) + ":" + scratch + "/show" + std::to_string(s.tick) + ".png";
    ASSERT_EQ(run(command + " > /dev/null", scratch).status, 0);
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.source);
        const std::string stem = scratch + "/" + std::to_string(s.tick);
        ASSERT_EQ(run(tool() + " export " + source_path(s.source) + " " + stem + ".bin", scratch).status, 0);
        ASSERT_EQ(
            run(std::string(ANSILOVE_BINARY) + " -q -t bin -c 80 -i -b 9 -o " + stem + ".png " + stem + ".bin", scratch)
                .status,
            0);
        const auto ours = intro::testing::read_png(scratch + "/show" + std::to_string(s.tick) + ".png");
        const auto theirs = intro::testing::read_png(stem + ".png");
        ASSERT_EQ(ours.width, 720u);
        ASSERT_GE(theirs.height, unsigned(16 * s.rows));
        // Only the hardware cursor, which ansilove does not draw, may differ:
        // lines 13 and 14 of the top-left or bottom-left cell.
        int differing = 0;
        for (int y = 0; y < 16 * s.rows; ++y)
            for (int x = 0; x < 720; ++x) {
                if (ours.at(x, y) == theirs.at(x, y)) continue;
                const int column = x / 9, row = y / 16, line = y % 16;
                EXPECT_TRUE(column == 0 && (row == 0 || row == 24) && (line == 13 || line == 14))
                    << "pixel " << x << "," << y;
                ++differing;
            }
        EXPECT_LE(differing, 18);
    }
}

TEST_F(ArtFiles, AnXBinExportIsTheBinPageForAnotherReader) {
    // ansilove draws XBin in 8-pixel cells: the .bin in 8-pixel cells is the
    // same picture when the XBin's header, compression and colours say so.
    for (const char* source : {"pictures/title_big.txt", "pictures/figure_b.txt", "images/scene0_low.txt",
                               "images/points_b.txt", "images/noise_pattern.txt"}) {
        SCOPED_TRACE(source);
        const std::string stem = scratch + "/page";
        for (const char* ending : {".bin", ".xb"})
            ASSERT_EQ(run(tool() + " export " + source_path(source) + " " + stem + ending, scratch).status, 0);
        ASSERT_EQ(
            run(std::string(ANSILOVE_BINARY) + " -q -t bin -c 80 -i -b 8 -o " + stem + "_bin.png " + stem + ".bin",
                scratch)
                .status,
            0);
        ASSERT_EQ(
            run(std::string(ANSILOVE_BINARY) + " -q -t xb -o " + stem + "_xb.png " + stem + ".xb", scratch).status, 0);
        const auto bin = intro::testing::read_png(stem + "_bin.png"), xb = intro::testing::read_png(stem + "_xb.png");
        ASSERT_EQ(bin.width, xb.width);
        ASSERT_EQ(bin.height, xb.height);
        EXPECT_TRUE(bin.pixels == xb.pixels);
    }
}

// An XBin page of `rows` rows made by hand: header, then the cells as given.
std::vector<std::uint8_t> xbin(int width, int rows, std::uint8_t flags, const std::vector<std::uint8_t>& blocks,
                               const std::vector<std::uint8_t>& cells) {
    std::vector<std::uint8_t> bytes = {'X',
                                       'B',
                                       'I',
                                       'N',
                                       0x1A,
                                       static_cast<std::uint8_t>(width),
                                       static_cast<std::uint8_t>(width >> 8),
                                       static_cast<std::uint8_t>(rows),
                                       0,
                                       16,
                                       flags};
    bytes.insert(bytes.end(), blocks.begin(), blocks.end());
    bytes.insert(bytes.end(), cells.begin(), cells.end());
    return bytes;
}

std::vector<std::uint8_t> vga_dac() {
    std::vector<std::uint8_t> palette;
    for (const host::Rgb& colour : host::vga_palette)
        for (std::uint8_t component : {colour.red, colour.green, colour.blue})
            palette.push_back(static_cast<std::uint8_t>(component >> 2));
    return palette;
}

std::vector<std::uint8_t> vga_font_bytes() {
    std::vector<std::uint8_t> font;
    for (const auto& glyph : host::vga_font) font.insert(font.end(), std::begin(glyph), std::end(glyph));
    return font;
}

// A SAUCE record for binary text of `width` columns, with iCE colours or not.
std::vector<std::uint8_t> sauce(int width, bool ice) {
    std::vector<std::uint8_t> record(128, 0);
    std::memcpy(record.data(), "SAUCE00", 7);
    record[94] = 5;
    record[95] = static_cast<std::uint8_t>(width / 2);
    record[105] = ice ? 1 : 0;
    record.insert(record.begin(), 0x1A);  // the end-of-file mark before it
    return record;
}

TEST_F(ArtFiles, OtherWaysEditorsSaveThePageAreReadAlike) {
    // An uncompressed XBin with the VGA's own palette and font, and a .bin
    // with a SAUCE record, give the figure back as it is.
    const std::string source = source_path("pictures/figure_a.txt");
    const std::string bin = scratch + "/page.bin";
    ASSERT_EQ(run(tool() + " export " + source + " " + bin, scratch).status, 0);
    const std::vector<std::uint8_t> cells = read_bytes(bin);
    std::vector<std::uint8_t> blocks = vga_dac();
    const std::vector<std::uint8_t> font = vga_font_bytes();
    blocks.insert(blocks.end(), font.begin(), font.end());
    write_bytes(scratch + "/plain.xb", xbin(80, 25, 1 | 2 | 8, blocks, cells));
    std::vector<std::uint8_t> with_sauce = cells;
    const std::vector<std::uint8_t> record = sauce(80, true);
    with_sauce.insert(with_sauce.end(), record.begin(), record.end());
    write_bytes(scratch + "/sauce.bin", with_sauce);
    for (const char* file : {"/plain.xb", "/sauce.bin"}) {
        SCOPED_TRACE(file);
        const Ran imported =
            run(tool() + " import " + source + " " + scratch + file + " " + scratch + "/again.txt", scratch);
        ASSERT_EQ(imported.status, 0) << imported.errors;
        EXPECT_EQ(read_text(scratch + "/again.txt"), read_text(source));
    }
}

TEST_F(ArtFiles, APageThatDoesNotFitIsRefusedInOneLine) {
    const std::string title = source_path("pictures/title_big.txt");
    const std::string figure = source_path("pictures/figure_a.txt");
    const std::string bin = scratch + "/page.bin";
    ASSERT_EQ(run(tool() + " export " + title + " " + bin, scratch).status, 0);
    const std::vector<std::uint8_t> page = read_bytes(bin);
    auto changed = [&](int cell, std::uint8_t character, std::uint8_t attribute) {
        std::vector<std::uint8_t> bytes = page;
        bytes[static_cast<std::size_t>(2 * cell)] = character;
        bytes[static_cast<std::size_t>(2 * cell + 1)] = attribute;
        return bytes;
    };
    // Every cell a new glyph in a new colour: far more than 2188 bytes.
    std::vector<std::uint8_t> noisy = page;
    for (int k = 0; k < 2000; ++k) {
        noisy[static_cast<std::size_t>(2 * k)] = static_cast<std::uint8_t>(0x41 + k % 26);
        noisy[static_cast<std::size_t>(2 * k + 1)] = static_cast<std::uint8_t>((k * 7) % 8 << 4 | (k * 5 + 1) % 16);
    }
    std::vector<std::uint8_t> palette = vga_dac();
    palette[3 * 3] = 63;
    std::vector<std::uint8_t> font = vga_font_bytes();
    font[16 * 'A' + 3] ^= 0xFF;
    const std::vector<std::uint8_t> blink = changed(5, 0x41, 0x9F);
    std::vector<std::uint8_t> wide_sauce = page;
    const std::vector<std::uint8_t> record = sauce(160, true);
    wide_sauce.insert(wide_sauce.end(), record.begin(), record.end());
    std::vector<std::uint8_t> blinking_sauce = blink;
    const std::vector<std::uint8_t> blink_record = sauce(80, false);
    blinking_sauce.insert(blinking_sauce.end(), blink_record.begin(), blink_record.end());
    const std::vector<std::uint8_t> figure_page = [&] {
        EXPECT_EQ(run(tool() + " export " + figure + " " + bin, scratch).status, 0);
        return read_bytes(bin);
    }();
    std::vector<std::uint8_t> figure_moved = figure_page;
    figure_moved[2 * 3] = 0x41;  // row 0: above the figure's rows 7-22
    figure_moved[2 * 3 + 1] = 0x0F;

    struct Case {
        const char* what;
        const std::string* source;
        const char* file;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    const Case cases[] = {
        {"not whole rows", &title, "short.bin", std::vector<std::uint8_t>(page.begin(), page.end() - 2),
         "are not whole rows of 80 cells"},
        {"too wide (SAUCE)", &title, "wide.bin", wide_sauce, "160 columns wide (SAUCE)"},
        {"too wide (XBin)", &title, "wide.xb", xbin(132, 1, 8, {}, std::vector<std::uint8_t>(264, 0)),
         "132 columns wide"},
        {"another palette", &title, "palette.xb", xbin(80, 25, 1 | 8, palette, page), "palette changes colour 3"},
        {"another font", &title, "font.xb", xbin(80, 25, 2 | 8, font, page), "font redraws character 0x41"},
        {"a 512-character font", &title, "big.xb", xbin(80, 25, 2 | 8 | 16, {}, page), "512 characters"},
        {"blinking (XBin)", &title, "blink.xb", xbin(80, 25, 0, {}, blink), "blinks"},
        {"blinking (SAUCE)", &title, "blink.bin", blinking_sauce, "blinks"},
        {"a bright background", &title, "bright.bin", changed(5, 0x41, 0x9F), "bright background"},
        {"too many bytes once crunched", &title, "noisy.bin", noisy, "more than its 2188"},
        {"outside the picture", &figure, "moved.bin", figure_moved, "lies outside the picture"},
        {"a code as a character", &title, "code.bin", changed(7, 0x1C, 0x07), "codes the pictures never use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = scratch + "/" + c.file, out = scratch + "/out.txt";
        write_bytes(file, c.bytes);
        const Ran imported = run(tool() + " import " + *c.source + " " + file + " " + out, scratch);
        EXPECT_EQ(imported.status, 1);
        EXPECT_NE(imported.errors.find(c.says), std::string::npos) << imported.errors;
        EXPECT_EQ(std::count(imported.errors.begin(), imported.errors.end(), '\n'), 1) << imported.errors;
        EXPECT_FALSE(std::filesystem::exists(out)) << "a refused page wrote a source";
    }
}

TEST_F(ArtFiles, ImagesPointsAndTheTileRefuseWhatTheyCannotHold) {
    struct Case {
        const char* source;
        int cell;  // row * 80 + column
        std::uint8_t character, attribute;
        const char* says;
    };
    const Case cases[] = {
        {"images/scene1.txt", 85, 0xB1, 0x17, "an image is half blocks"},
        {"images/scene3_map.txt", 70, 0xDF, 0x11, "lies outside the image's 64 columns"},
        {"images/points_b.txt", 3, 0xDB, 0x99, "colour 0x99 has no key"},
        {"images/points_b.txt", 79, 0xDB, 0xFF, "lies outside the dot picture"},
        {"images/points_a.txt", 2, 0xB1, 0x66, "medium shade marks a dot of the point and arc lines"},
        {"images/noise_pattern.txt", 5, 0xDF, 0x12, "colour 0x12 has no key"},
        {"images/noise_pattern.txt", 20, 0xDF, 0x11, "lies outside the tile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.says);
        const std::string bin = scratch + "/page.bin", out = scratch + "/out.txt";
        ASSERT_EQ(run(tool() + " export " + source_path(c.source) + " " + bin, scratch).status, 0);
        std::vector<std::uint8_t> page = read_bytes(bin);
        page[static_cast<std::size_t>(2 * c.cell)] = c.character;
        page[static_cast<std::size_t>(2 * c.cell + 1)] = c.attribute;
        write_bytes(bin, page);
        const Ran imported = run(tool() + " import " + source_path(c.source) + " " + bin + " " + out, scratch);
        EXPECT_EQ(imported.status, 1);
        EXPECT_NE(imported.errors.find(c.says), std::string::npos) << imported.errors;
        EXPECT_EQ(std::count(imported.errors.begin(), imported.errors.end(), '\n'), 1) << imported.errors;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

}  // namespace
}  // namespace intro
