// The reader and writer that the build-time tools share: how a source's lines
// are told apart, how numbers are read, where a mistake is reported, and the
// shape of a generated array.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "source_text.h"
#include "test_paths.h"

namespace {

using source_text::Item;

std::string write_source(const std::string& name, const std::string& text) {
    std::string path = intro::testing::temp_path(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(SourceText, TellsCommentsGridsAndDirectivesApart) {
    const std::string path = write_source("items.txt",
                                          "# a comment\n"
                                          "picture\tpic_x  7\n"
                                          "\n"
                                          "   # an indented comment\n"
                                          "|ab|\n"
                                          "|#.|\r\n"
                                          "glyphs\n"
                                          "|c|\n"
                                          "# between two blocks\n"
                                          "|d|\n"
                                          "|not a row\n");
    const std::vector<Item> items = source_text::read_items(path);
    std::remove(path.c_str());
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].line, 2);
    EXPECT_EQ(items[0].words, (std::vector<std::string>{"picture", "pic_x", "7"}));
    EXPECT_EQ(items[1].line, 5);
    EXPECT_TRUE(items[1].words.empty());
    EXPECT_EQ(items[1].grid, (std::vector<std::string>{"ab", "#."}));
    EXPECT_EQ(items[2].words, (std::vector<std::string>{"glyphs"}));
    EXPECT_EQ(items[3].line, 8);
    EXPECT_EQ(items[3].grid, (std::vector<std::string>{"c"}));
    EXPECT_EQ(items[4].line, 10);
    EXPECT_EQ(items[4].grid, (std::vector<std::string>{"d"}));
    EXPECT_EQ(items[5].words, (std::vector<std::string>{"|not", "a", "row"}));
}

TEST(SourceText, ReadsHexDigitsOfEitherCaseAndNothingElse) {
    const struct {
        char digit;
        int value;
    } cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'A', 10}, {'f', 15}, {'F', 15}, {'g', -1},
                 {'G', -1}, {'.', -1}, {'-', -1}, {' ', -1}, {'/', -1}, {':', -1}, {'@', -1}};
    for (const auto& c : cases) EXPECT_EQ(source_text::hex_digit(c.digit), c.value) << "'" << c.digit << "'";
    EXPECT_EQ(source_text::hex_byte("0f"), 0x0F);
    EXPECT_EQ(source_text::hex_byte("FD"), 0xFD);
    EXPECT_EQ(source_text::to_int("-12"), -12);
}

// A mistake names the file and the line it is on, or the file alone.
TEST(SourceTextDeathTest, MistakesStopWithTheFileAndLine) {
    const std::string path = write_source("mistakes.txt", "bytes 12\n");
    source_text::read_items(path);
    std::remove(path.c_str());
    const std::string file = path + ":";
    source_text::at_line(7);
    EXPECT_EXIT(source_text::hex_byte("F"), testing::ExitedWithCode(1), file + "7: expected two hex digits, got 'F'");
    EXPECT_EXIT(source_text::hex_byte("0x1"), testing::ExitedWithCode(1), "got '0x1'");
    EXPECT_EXIT(source_text::hex_byte("G0"), testing::ExitedWithCode(1), "got 'G0'");
    EXPECT_EXIT(source_text::to_int("1x"), testing::ExitedWithCode(1), file + "7: not a number: '1x'");
    EXPECT_EXIT(source_text::to_int(""), testing::ExitedWithCode(1), "not a number");
    EXPECT_EXIT(source_text::expect_arguments(Item{1, {"start", "7"}, {}}, 2), testing::ExitedWithCode(1),
                "'start' takes 2 arguments");
    std::string out;
    EXPECT_EXIT(source_text::write_array(out, "const std::uint8_t a[2]", {1}, {2}), testing::ExitedWithCode(1),
                "1 bytes do not fill the shape of 'const std::uint8_t a\\[2\\]'");
    source_text::at_line(0);
    EXPECT_EXIT(source_text::fail("too long"), testing::ExitedWithCode(1), file + " too long");
    EXPECT_EXIT(source_text::read_items(path), testing::ExitedWithCode(1), file + " cannot read the file");
}

TEST(SourceText, WritesAPlainArrayOnOneLineOrOnLinesOfSixteenBytes) {
    std::string out;
    source_text::write_array(out, "const std::uint8_t a[3]", {0x01, 0x0A, 0xFF}, {3});
    EXPECT_EQ(out, "const std::uint8_t a[3] = {0x01, 0x0A, 0xFF};\n");
    std::vector<std::uint8_t> bytes(21);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 12);
    out.clear();
    source_text::write_array(out, "const std::uint8_t b[21]", bytes, {21});
    EXPECT_EQ(out,
              "const std::uint8_t b[21] = {\n"
              "    0x00, 0x0C, 0x18, 0x24, 0x30, 0x3C, 0x48, 0x54, 0x60, 0x6C, 0x78, 0x84, 0x90, 0x9C, 0xA8, 0xB4,\n"
              "    0xC0, 0xCC, 0xD8, 0xE4, 0xF0,\n"
              "};\n");
}

TEST(SourceText, NestsRecordsTheWayTheDeclaredTypeDoes) {
    // [2][4] rows of two 3-byte records: a row fits a line, a block of four does not.
    std::vector<std::uint8_t> bytes(48);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    std::string out;
    source_text::write_array(out, "const Cell cells[2][4][2]", bytes, {2, 4, 2, 3});
    EXPECT_EQ(out,
              "const Cell cells[2][4][2] = {\n"
              "    {\n"
              "        {{0x00, 0x01, 0x02}, {0x03, 0x04, 0x05}},\n"
              "        {{0x06, 0x07, 0x08}, {0x09, 0x0A, 0x0B}},\n"
              "        {{0x0C, 0x0D, 0x0E}, {0x0F, 0x10, 0x11}},\n"
              "        {{0x12, 0x13, 0x14}, {0x15, 0x16, 0x17}},\n"
              "    },\n"
              "    {\n"
              "        {{0x18, 0x19, 0x1A}, {0x1B, 0x1C, 0x1D}},\n"
              "        {{0x1E, 0x1F, 0x20}, {0x21, 0x22, 0x23}},\n"
              "        {{0x24, 0x25, 0x26}, {0x27, 0x28, 0x29}},\n"
              "        {{0x2A, 0x2B, 0x2C}, {0x2D, 0x2E, 0x2F}},\n"
              "    },\n"
              "};\n");
}

}  // namespace
