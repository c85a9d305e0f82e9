/*
 * Tests the layer that stands in for a PC: text and key translation between a terminal and code
 * page 437, the message for a window that is too small, the choice of terminal colours, and the
 * emulated timer, interrupts, ports and keyboard. The translation and colour tests compare return
 * values or filled-in arguments and need no setup. The machine tests act on state shared by the
 * whole process, so their fixture resets it on both sides of a test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/host/cp437.h"
#include "platform/host/terminal/colours.h"
#include "platform/host/terminal/keys.h"
#include "platform/host/terminal/too_small.h"
#include "platform/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/ports.h"
#include "program/entry.h"

namespace intro::host {
namespace {

// Line feed and carriage return pass through as controls, while other control codes come out as
// the glyphs of the code page: 0x07 is a bullet here, not a bell.
TEST(CodePage437, ConsoleTextKeepsLineControlsAndShowsGlyphs) {
    EXPECT_EQ(console_text_to_utf8("\n\rEi \x84\x84nt\x84"), "\n\rEi ääntä");
    EXPECT_EQ(console_text_to_utf8("\x01\x07\x1B\xDF"), "☺•←▀");
}

TEST(CodePage437, NullAndFFAreBlanks) {
    std::string out;
    append_cp437(out, 0x00);
    append_cp437(out, 0xFF);
    append_cp437(out, 0x20);
    EXPECT_EQ(out, "   ");
}

TEST(CodePage437, TypedCharactersMapBack) {
    std::uint8_t byte = 0;
    ASSERT_TRUE(utf8_to_cp437("ä", byte));
    EXPECT_EQ(byte, 0x84);
    ASSERT_TRUE(utf8_to_cp437("ö", byte));
    EXPECT_EQ(byte, 0x94);
    EXPECT_FALSE(utf8_to_cp437("€", byte));
}

struct KeyCase {
    const char* bytes;
    // True when no more input will follow, so that a pending start must be settled now: a lone ESC
    // then becomes key 27 instead of being held back.
    bool complete;
    // A key without a character gives two bytes, 0 and its scan code, so up arrow is 0, 0x48. The
    // pair 0, 0 is a key with no scan code.
    std::vector<std::uint8_t> keys;
    std::size_t left;
};

class KeyTranslation : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTranslation, GivesDosCharacters) {
    const KeyCase& c = GetParam();
    std::string bytes = c.bytes;
    std::deque<std::uint8_t> keys;
    // Takes what it can decode off the front of bytes and leaves an unfinished sequence for a
    // later call. With ESC ESC and more to come, the second ESC settles the first as 27 and stays
    // behind itself, so one byte is left.
    translate_keys(bytes, keys, c.complete);
    EXPECT_EQ(std::vector<std::uint8_t>(keys.begin(), keys.end()), c.keys);
    EXPECT_EQ(bytes.size(), c.left);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyTranslation,
    ::testing::Values(KeyCase{"a1 ", false, {'a', '1', ' '}, 0},
                      KeyCase{"\x1b", true, {27}, 0},             // lone ESC
                      KeyCase{"\x1b", false, {}, 1},              // may be the start of a sequence
                      KeyCase{"\x1b[A", false, {0, 0x48}, 0},     // up arrow
                      KeyCase{"\x1bOP\x1b[15~", false, {0, 0x3B, 0, 0x3F}, 0},  // F1, F5
                      KeyCase{"\x1b[5~x", false, {0, 0x49, 'x'}, 0},            // page up, then x
                      KeyCase{"\x1b[1;5", false, {}, 5},                         // unfinished
                      KeyCase{"\x1b[1;5", true, {0, 0}, 0},                      // cut short: still one key
                      KeyCase{"\x1bx", false, {0, 0x2D}, 0},                    // Alt+X
                      KeyCase{"\x1b" "A\x1b" "1", false, {0, 0x1E, 0, 0x78}, 0},  // Alt+A, Alt+1
                      KeyCase{"\x1b\xc3\xa4", false, {0, 0}, 0},               // Alt+ä: no scan code
                      KeyCase{"\x1b\x1b", true, {27, 27}, 0},                   // ESC twice ends the show
                      KeyCase{"\x1b\x1b", false, {27}, 1},
                      KeyCase{"\x7f\r", false, {8, 13}, 0},
                      KeyCase{"\xc3\xa4", false, {0x84}, 0}, KeyCase{"\xc3", false, {}, 1},
                      // The terminal's answers that came after the wait for them: no keys.
                      KeyCase{"\x1b]4;3;rgb:cd/cd/00\x1b\\x", false, {'x'}, 0},
                      KeyCase{"\x1b]4;3;rgb:cd/cd/00\x07\x1b[?64;1;2c", false, {}, 0},
                      KeyCase{"\x1b]4;3;rgb:cd", false, {}, 12}, KeyCase{"\x1b]4;3;rgb:cd", true, {}, 0},
                      KeyCase{"\x1b]", false, {}, 2},
                      KeyCase{"\x1b]x", false, {0, 0, 'x'}, 0}));  // Alt+], no scan code; x
// clang-format on

struct SmallWindow {
    int width, height;
    std::vector<std::string> lines;
};

class TooSmallWindow : public ::testing::TestWithParam<SmallWindow> {};

// The whole of a message fits: before, a 10x5 window showed "The show needs
// a terminal of a" and no more.
TEST_P(TooSmallWindow, ShowsTheLongestMessageThatFits) {
    const SmallWindow& c = GetParam();
    // Wordings are tried from long to short, each wrapped to the width. At 10x5 the third one
    // takes exactly five lines; at 10x2 it no longer fits, and the bare size is left.
    const std::vector<std::string> lines = too_small_message(c.width, c.height);
    EXPECT_EQ(lines, c.lines);
    EXPECT_LE(static_cast<int>(lines.size()), c.height);
    // size() counts bytes, which equals columns because the message is plain ASCII.
    for (const std::string& line : lines) EXPECT_LE(static_cast<int>(line.size()), c.width) << line;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sizes, TooSmallWindow,
    ::testing::Values(
        SmallWindow{79, 25, {"The show needs a terminal of at least 80x25; this one is 79x25. Make it larger",
                             "and the picture comes back."}},
        SmallWindow{40, 3, {"The show needs a terminal of at least", "80x25; this one is 40x3. Make it larger",
                            "and the picture comes back."}},
        SmallWindow{30, 2, {"The show needs at least 80x25;", "this one is 30x2."}},
        SmallWindow{10, 5, {"Needs at", "least", "80x25;", "this is", "10x5."}},
        SmallWindow{10, 2, {"80x25"}}, SmallWindow{5, 1, {"80x25"}},
        SmallWindow{3, 1, {"80x"}}));  // cut: nothing fits whole
// clang-format on

TEST(WordWrap, BreaksBetweenWordsAndCutsOnlyWordsLongerThanALine) {
    EXPECT_EQ(wrap_words("one two three", 7), (std::vector<std::string>{"one two", "three"}));
    // The long word is cut into abc, def and gh. The rest, gh, does not share its line with ij,
    // since "gh ij" needs five columns.
    EXPECT_EQ(wrap_words("abcdefgh ij", 3), (std::vector<std::string>{"abc", "def", "gh", "ij"}));
    EXPECT_EQ(wrap_words("  spaced   out ", 20), std::vector<std::string>{"spaced out"});
}

// The first value wins when it names true colour, whatever the second says; null stands for a
// variable that is not set.
TEST(TerminalColours, DepthFollowsTheEnvironment) {
    EXPECT_EQ(colour_depth_from_environment("truecolor", "xterm"), ColourDepth::truecolour);
    EXPECT_EQ(colour_depth_from_environment("24bit", nullptr), ColourDepth::truecolour);
    EXPECT_EQ(colour_depth_from_environment(nullptr, "tmux-256color"), ColourDepth::cube256);
    EXPECT_EQ(colour_depth_from_environment(nullptr, "xterm"), ColourDepth::ansi16);
    EXPECT_EQ(colour_depth_from_environment(nullptr, nullptr), ColourDepth::ansi16);
}

TEST(TerminalColours, TrueColourIsTheVgaPalette) {
    // Colour 6 is brown, with green at 85 instead of 170, so a plain reading of its colour bits
    // would be wrong. The last argument picks background, 48, over foreground, 38.
    EXPECT_EQ(sgr_colour(ColourDepth::truecolour, 6, false), "38;2;170;85;0");
    EXPECT_EQ(sgr_colour(ColourDepth::truecolour, 9, true), "48;2;85;85;255");
}

TEST(TerminalColours, CubeTakesTheNearestEntry) {
    EXPECT_EQ(sgr_colour(ColourDepth::cube256, 6, false), "38;5;130");  // 175,95,0
    EXPECT_EQ(sgr_colour(ColourDepth::cube256, 0, true), "48;5;16");
    EXPECT_EQ(sgr_colour(ColourDepth::cube256, 8, false), "38;5;240");  // grey 88 beats cube 95
    EXPECT_EQ(sgr_colour(ColourDepth::cube256, 15, true), "48;5;231");
}

TEST(TerminalColours, SixteenColoursSwapRedAndBlue) {
    // VGA numbers have blue in bit 0 and red in bit 2, ANSI numbers the reverse, so 1 becomes 4
    // and 4 becomes 1. Bright colours start at 90, or 100 for a background: 14 is bright 6, which
    // swaps to 3 and gives 93.
    EXPECT_EQ(sgr_colour(ColourDepth::ansi16, 1, false), "34");
    EXPECT_EQ(sgr_colour(ColourDepth::ansi16, 4, true), "41");
    EXPECT_EQ(sgr_colour(ColourDepth::ansi16, 14, false), "93");
    EXPECT_EQ(sgr_colour(ColourDepth::ansi16, 12, true), "101");
}

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { reset_machine(); }
    void TearDown() override { reset_machine(); }
};

TEST_F(MachineTest, TimerDivisorComesFromTheTwoBytesWritten) {
    EXPECT_EQ(timer_divisor(), 65536u);
    port_write(0x43, 0x36);
    // The low byte goes first, then the high byte: 0x00 and 0x40 make 0x4000, or 16384.
    port_write(0x40, 0x00);
    port_write(0x40, 0x40);
    EXPECT_EQ(timer_divisor(), 16384u);
    port_write(0x43, 0x36);
    port_write(0x40, 0x00);
    port_write(0x40, 0x00);
    EXPECT_EQ(timer_divisor(), 65536u);  // 0 stands for 65536
}

TEST_F(MachineTest, PowerOnHandlerKeepsTheSystemClockAndAcknowledges) {
    // Five in a row succeed because the handler acknowledges each one; otherwise the second would
    // be refused.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(raise_timer_interrupt());
    EXPECT_EQ(bios_clock_ticks(), 5u);
    EXPECT_EQ(end_of_interrupt_count(), 5u);
    EXPECT_EQ(timer_clock_at_last_interrupt(), 5u * 65536u);
}

std::atomic<int> silent_handler_calls{0};
void handler_without_acknowledge() { ++silent_handler_calls; }

TEST_F(MachineTest, InterruptIsHeldBackUntilAcknowledged) {
    silent_handler_calls = 0;
    set_vector(8, handler_without_acknowledge);
    EXPECT_TRUE(raise_timer_interrupt());
    // Refused, not queued: after the acknowledgement one more raise brings the count to 2, not 3.
    EXPECT_FALSE(raise_timer_interrupt());
    EXPECT_EQ(silent_handler_calls.load(), 1);
    port_write(0x20, 0x20);
    EXPECT_TRUE(raise_timer_interrupt());
    EXPECT_EQ(silent_handler_calls.load(), 2);
}

TEST_F(MachineTest, NoInterruptRunsWhileInterruptsAreDisabled) {
    disable_interrupts();
    std::atomic<bool> ran{false};
    // The raise blocks in its own thread until interrupts are enabled, so ran turns true only
    // after that.
    std::thread source([&] { ran = raise_timer_interrupt(); });
    // Gives the thread time to reach the raise. If it starts late, the checks below still hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(bios_clock_ticks(), 0u);
    // Must come before join(), which would otherwise wait for ever on the blocked thread.
    enable_interrupts();
    source.join();
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(bios_clock_ticks(), 1u);
}

// With no backend the prompt has nobody to answer it: the run ends at once
// with a message instead of waiting for ever.
TEST_F(MachineTest, WithoutABackendTheProgramEndsAtThePromptWithAMessage) {
    // This style runs the test binary anew for the child process instead of relying on a bare
    // fork, which matters in a process that has used threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_intro(), ::testing::ExitedWithCode(no_backend_exit_status), "before the host installed a backend");
    EXPECT_EXIT(key_pending(), ::testing::ExitedWithCode(no_backend_exit_status), "read the keyboard");
}

TEST_F(MachineTest, ResetPutsTheInstalledBackendAway) {
    install_backend({[](const char*) {}, [] { return std::uint8_t{'0'}; }, [] { return false; }, [] {}});
    EXPECT_EQ(key_read(), '0');
    reset_machine();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(key_read(), ::testing::ExitedWithCode(no_backend_exit_status), "");
}

std::vector<std::tuple<bool, std::uint16_t, std::uint8_t>> traffic;
void record(bool is_write, std::uint16_t port, std::uint8_t value) { traffic.emplace_back(is_write, port, value); }

TEST_F(MachineTest, EmptyFmBusReadsFFAndObserverSeesEveryAccess) {
    // The list is global because the observer is a plain function with nowhere to keep state, so
    // entries from earlier use must go first.
    traffic.clear();
    set_port_observer(record);
    port_write(0x388, 0x20);
    EXPECT_EQ(port_read(0x388), 0xFF);
    ASSERT_EQ(traffic.size(), 2u);
    EXPECT_EQ(traffic[0], std::make_tuple(true, std::uint16_t{0x388}, std::uint8_t{0x20}));
    // The observer gets the value handed to the reader, 0xFF, not the 0x20 written before.
    EXPECT_EQ(traffic[1], std::make_tuple(false, std::uint16_t{0x388}, std::uint8_t{0xFF}));
}

}  // namespace
}  // namespace intro::host
