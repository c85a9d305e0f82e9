/*
 * Checks how a terminal's reported colours are read and turned into sequences that set the VGA
 * palette and later put the old one back. Raw input passes through read_answers in one or more
 * pieces into a PaletteAnswers, and finish_answers then settles whatever is still incomplete.
 * change_by_answers is expected to yield a PaletteChange only from all sixteen entries plus the
 * device attributes (DA) answer, while keyboard bytes mixed into the input come out in typed. The
 * last tests take the other route, change_by_description, which builds the change from terminfo
 * strings without any answers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/terminal/palette.h"

namespace intro::host {
namespace {

// The sixteen entries as xterm reports them (two hex digits a component, ended by ST), then its DA.
std::string xterm_answers() {
    // In ANSI order, so entry 1 is red and entry 4 blue; VGA numbers these two the other way
    // round.
    static const char* const colours[16] = {"00/00/00", "cd/00/00", "00/cd/00", "cd/cd/00", "00/00/ee", "cd/00/cd",
                                            "00/cd/cd", "e5/e5/e5", "7f/7f/7f", "ff/00/00", "00/ff/00", "ff/ff/00",
                                            "5c/5c/ff", "ff/00/ff", "00/ff/ff", "ff/ff/ff"};
    std::string answers;
    for (int entry = 0; entry < 16; ++entry)
        answers += "\x1b]4;" + std::to_string(entry) + ";rgb:" + colours[entry] + "\x1b\\";
    // The DA answer must stay last and be the only sequence starting with ESC [ ?, because tests
    // below search for that prefix to split the colour reports from it.
    return answers + "\x1b[?64;1;2;6;22c";
}

// The piece size must not be zero, or the loop would never advance. The last piece may be shorter,
// since substr stops at the end, and empty input goes straight to finish_answers.
PaletteAnswers read_in_pieces(const std::string& bytes, std::size_t piece) {
    PaletteAnswers answers;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        read_answers(answers, std::string_view(bytes).substr(at, piece));
    finish_answers(answers);
    return answers;
}

// However the terminal's answers are cut into reads, the same colours and the same keys come out.
TEST(PaletteAnswers, PiecesOfAnySizeReadAlike) {
    // Reports for entries 0 to 9 are 20 bytes each, so offset 40 puts the arrow key exactly
    // between entries 1 and 2. The other keys stand before the first report and after the DA
    // answer.
    const std::string bytes = "a" + xterm_answers().insert(40, "\x1b[A") + "zz";
    // Size 1 cuts every sequence after each of its bytes; the largest size delivers everything in
    // a single read.
    for (std::size_t piece = 1; piece <= bytes.size(); ++piece) {
        const PaletteAnswers answers = read_in_pieces(bytes, piece);
        ASSERT_TRUE(answers.attributes_seen) << piece;
        EXPECT_EQ(answers.typed, "a\x1b[Azz") << piece;
        for (int entry = 0; entry < 16; ++entry) ASSERT_TRUE(answers.entries[entry]) << piece << " " << entry;
        EXPECT_EQ(answers.entries[1]->red, 0xcdcd) << piece;
        EXPECT_EQ(answers.entries[12]->blue, 0xffff) << piece;
    }
}

// The colour is compared only when read is true, so rejected reports leave it empty.
struct ReportCase {
    const char* report;
    bool read;
    ReportedColour colour;
};

class ColourReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ColourReport, ScalesEachComponentTo16Bits) {
    const ReportCase& c = GetParam();
    PaletteAnswers answers;
    // The DA answer follows even a malformed report, which shows that a rejected colour does not
    // stop the reader from recognising what comes next.
    read_answers(answers, std::string(c.report) + "\x1b[?1;2c");
    ASSERT_TRUE(answers.attributes_seen);
    ASSERT_EQ(answers.entries[5].has_value(), c.read);
    if (!c.read) return;
    // Full scale must map to full scale whatever the digit count: f becomes ffff. The three-digit
    // 800 becomes 8008, its digits repeated; 0x800 * 65535 / 4095 is about 32775.5, so a
    // truncating division would give 8007.
    EXPECT_EQ(answers.entries[5]->red, c.colour.red);
    EXPECT_EQ(answers.entries[5]->green, c.colour.green);
    EXPECT_EQ(answers.entries[5]->blue, c.colour.blue);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Reports, ColourReport,
    ::testing::Values(ReportCase{"\x1b]4;5;rgb:f/0/8\x07", true, {0xffff, 0, 0x8888}},
                      ReportCase{"\x1b]4;5;rgb:cd/00/cd\x1b\\", true, {0xcdcd, 0, 0xcdcd}},
                      ReportCase{"\x1b]4;5;rgb:fff/800/000\x07", true, {0xffff, 0x8008, 0}},
                      ReportCase{"\x1b]4;5;rgb:1234/abcd/ffff\x07", true, {0x1234, 0xabcd, 0xffff}},
                      ReportCase{"\x1b]4;5;rgb:12345/0/0\x07", false, {}},   // five digits: no colour
                      ReportCase{"\x1b]4;5;rgb:cd/00\x07", false, {}},       // a component short
                      ReportCase{"\x1b]4;5;rgb:cd/0g/00\x07", false, {}},    // not hex
                      ReportCase{"\x1b]4;5;#cd00cd\x07", false, {}},         // not the rgb: form
                      ReportCase{"\x1b]10;rgb:cd/00/cd\x07", false, {}}));  // another colour, not entry 5
// clang-format on

TEST(PaletteAnswers, OnlyEntriesReportedBeforeTheAttributesCount) {
    const std::string answers = xterm_answers();
    const std::size_t attributes = answers.find("\x1b[?");
    // Entry 15 after the DA answer: a late report, kept for the keyboard, which drops it.
    const std::string late = answers.substr(0, answers.find("\x1b]4;15;")) + answers.substr(attributes) +
                             answers.substr(answers.find("\x1b]4;15;"), attributes - answers.find("\x1b]4;15;"));
    // Everything arrives in one read, so it is the order of the bytes that excludes entry 15, not
    // the read they came in.
    const PaletteAnswers read = read_in_pieces(late, late.size());
    EXPECT_TRUE(read.attributes_seen);
    EXPECT_FALSE(read.entries[15]);
    EXPECT_FALSE(change_by_answers(read));
}

TEST(PaletteAnswers, NoChangeWithoutEveryEntryAndTheAttributes) {
    EXPECT_FALSE(change_by_answers(read_in_pieces("\x1b[?1;2c", 7)));  // the DA answer alone
    EXPECT_FALSE(change_by_answers(read_in_pieces("", 1)));            // nothing at all
    const std::string answers = xterm_answers();
    EXPECT_FALSE(change_by_answers(read_in_pieces(answers.substr(0, answers.find("\x1b[?")), 9)));  // no DA
    std::string one_missing = answers;
    // Cuts from the start of entry 7's report to the start of entry 8's, leaving fifteen intact
    // reports and the DA answer.
    one_missing.erase(one_missing.find("\x1b]4;7;"), one_missing.find("\x1b]4;8;") - one_missing.find("\x1b]4;7;"));
    EXPECT_FALSE(change_by_answers(read_in_pieces(one_missing, 5)));
}

TEST(PaletteAnswers, SetsTheVgaColoursAndGivesTheReportedOnesBack) {
    const std::optional<PaletteChange> change = change_by_answers(read_in_pieces(xterm_answers(), 11));
    ASSERT_TRUE(change);
    // VGA colour 6, brown, is the terminal's entry 3 (yellow); VGA 1, blue, its entry 4; VGA 14, yellow, its 11.
    EXPECT_NE(change->set.find("\x1b]4;3;rgb:aaaa/5555/0000\x07"), std::string::npos) << change->set;
    EXPECT_NE(change->set.find("\x1b]4;4;rgb:0000/0000/aaaa\x07"), std::string::npos);
    EXPECT_NE(change->set.find("\x1b]4;11;rgb:ffff/ffff/5555\x07"), std::string::npos);
    // Composed anew from the numbers read, never the answer's own bytes.
    EXPECT_NE(change->restore.find("\x1b]4;3;rgb:cdcd/cdcd/0000\x07"), std::string::npos) << change->restore;
    EXPECT_NE(change->restore.find("\x1b]4;12;rgb:5c5c/5c5c/ffff\x07"), std::string::npos);
    for (const std::string* bytes : {&change->set, &change->restore}) {
        std::size_t count = 0;
        // Searching again from at + 1 steps past the match just found. The count of 16 shows that
        // each string carries one sequence per entry, with no extras.
        for (std::size_t at = bytes->find("\x1b]4;"); at != std::string::npos; at = bytes->find("\x1b]4;", at + 1))
            ++count;
        EXPECT_EQ(count, 16u);
    }
}

TEST(PaletteAnswers, AnUnfinishedAnswerIsDroppedAndAnUnfinishedKeyKept) {
    PaletteAnswers answer;
    // Cut off inside the green component. The fragment must not turn up in typed, where it would
    // pass for keystrokes.
    read_answers(answer, "\x1b]4;1;rgb:cd/0");
    finish_answers(answer);
    EXPECT_EQ(answer.typed, "");
    PaletteAnswers key;
    // A lone ESC may be the start of an answer or the Esc key; once the input is finished it
    // counts as a key.
    read_answers(key, "q\x1b");
    finish_answers(key);
    EXPECT_EQ(key.typed, "q\x1b");
}

// The colour capabilities of the terminfo entries xterm-256color and linux, as infocmp prints them.
const char xterm_initc[] =
    "\x1b]4;%p1%d;rgb:%p2%{255}%*%{1000}%/%2.2X/%p3%{255}%*%{1000}%/%2.2X/%p4%{255}%*%{1000}%/%2.2X\x1b\\";
// Both templates take the entry number and three components from 0 to 1000, scaled by 255/1000 in
// integers. This one writes the entry as a single hex digit and has no terminator.
const char linux_initc[] = "\x1b]P%p1%x%p2%{255}%*%{1000}%/%02x%p3%{255}%*%{1000}%/%02x%p4%{255}%*%{1000}%/%02x";

TEST(PaletteByDescription, FillsInTheEntrysOwnSequences) {
    const std::optional<PaletteChange> xterm = change_by_description({true, xterm_initc, "\x1b]104\x07"});
    ASSERT_TRUE(xterm);
    // The integer division makes rounding matter: for 55 hex (85) the template needs at least 334,
    // as 334 * 255 / 1000 gives 85 but 333 gives 84.
    EXPECT_NE(xterm->set.find("\x1b]4;3;rgb:AA/55/00\x1b\\"), std::string::npos) << xterm->set;
    EXPECT_NE(xterm->set.find("\x1b]4;12;rgb:55/55/FF\x1b\\"), std::string::npos);
    EXPECT_EQ(xterm->restore, "\x1b]104\x07");
    const std::optional<PaletteChange> console = change_by_description({true, linux_initc, "\x1b]R"});
    ASSERT_TRUE(console);
    EXPECT_NE(console->set.find("\x1b]P3aa5500"), std::string::npos) << console->set;
    // The first f is entry 15, the other six are white.
    EXPECT_NE(console->set.find("\x1b]Pfffffff"), std::string::npos);
    EXPECT_EQ(console->restore, "\x1b]R");
}

TEST(PaletteByDescription, NothingWhereTheEntryCannotSetAndGiveBack) {
    EXPECT_FALSE(change_by_description({}));                                    // plain xterm, tmux: silent
    EXPECT_FALSE(change_by_description({false, xterm_initc, "\x1b]104\x07"}));  // no ccc
    EXPECT_FALSE(change_by_description({true, xterm_initc, ""}));               // no way back
    EXPECT_FALSE(change_by_description({true, "", "\x1b]104\x07"}));
    EXPECT_FALSE(change_by_description({true, xterm_initc, "\x1b]104\x07\r\nrm -rf ~\r"}));  // more than one sequence
    // The reset string is the one accepted above, so the refusal comes from the set template,
    // which has a newline in it and uses only two of the four parameters.
    EXPECT_FALSE(change_by_description({true, "\x1b]4;%p1%d\n%p2%d", "\x1b]104\x07"}));
}

}  // namespace
}  // namespace intro::host
