// The command line as --help describes it: what each accepted form asks for.
// The refusals are seen from outside, through the program (show_test).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/host/show_clock.h"
#include "platform/main/options.h"

namespace intro::host {
namespace {

// Puts a program name in front, as argv[0] is not an option. A refusal fails the calling test and
// shows the complaint, but the options are still returned.
Options parsed(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "intro");
    Options options;
    std::string complaint;
    EXPECT_TRUE(parse_options(static_cast<int>(arguments.size()), arguments.data(), options, complaint)) << complaint;
    return options;
}

// Unset differs from "off": --sound off stores the character '0', which is not zero and would fail
// the first check.
TEST(Options, NoneAsksThePromptAndTheTerminalsOwnColours) {
    const Options options = parsed({});
    EXPECT_FALSE(options.sound_answer);
    EXPECT_FALSE(options.colours);
    EXPECT_FALSE(options.headless);
    EXPECT_FALSE(options.window);
    EXPECT_FALSE(options.help);
}

// Unlike --hashes or --screen-at, --wav is accepted here without --headless.
TEST(Options, WindowPlaysInsteadOfTheTerminalWithTheSameSoundAnswer) {
    const Options options = parsed({"--window", "--sound", "on", "--wav", "song.wav"});
    EXPECT_TRUE(options.window);
    EXPECT_FALSE(options.headless);
    EXPECT_EQ(options.sound_answer, '1');
    EXPECT_EQ(options.wav_path, "song.wav");
}

TEST(Options, SoundAnswersThePromptWithItsKey) {
    EXPECT_EQ(parsed({"--sound", "on"}).sound_answer, '1');
    EXPECT_EQ(parsed({"--sound", "off"}).sound_answer, '0');
}

TEST(Options, ColourDepthsByName) {
    EXPECT_EQ(parsed({"--colors", "24bit"}).colours, ColourDepth::truecolour);
    EXPECT_EQ(parsed({"--colors", "256"}).colours, ColourDepth::cube256);
    EXPECT_EQ(parsed({"--colors", "16"}).colours, ColourDepth::ansi16);
}

// The default and an explicit vga must agree. The last case also gives the value after an equals
// sign.
TEST(Options, SixteenColoursInTheVgasOwnUnlessThePaletteIsKept) {
    EXPECT_FALSE(parsed({}).keep_palette);
    EXPECT_FALSE(parsed({"--palette", "vga"}).keep_palette);
    EXPECT_TRUE(parsed({"--palette=keep"}).keep_palette);
}

// Keys are not sorted by tick and not merged: both keys at tick 100 stay, ahead of the one at tick
// 7. The names esc and nul become codes 27 and 0, while a single character stands for itself.
TEST(Options, HeadlessRunKeepsEveryKeyAndScreenInTheOrderGiven) {
    const Options options =
        parsed({"--headless", "--sound", "off", "--ticks", "600", "--key", "100:esc", "--key", "100:nul", "--key",
                "7:x", "--screen-at", "20:page.bin", "--hashes", "h.txt", "--wav", "m.wav", "--opl-capture", "m.dro"});
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.stop_after_tick, 600u);
    using Key = std::pair<std::uint64_t, std::uint8_t>;
    EXPECT_EQ(options.keys, (std::vector<Key>{{100, 27}, {100, 0}, {7, 'x'}}));
    using Screen = std::pair<std::uint64_t, std::string>;
    EXPECT_EQ(options.screens, (std::vector<Screen>{{20, "page.bin"}}));
    EXPECT_EQ(options.hashes_path, "h.txt");
    EXPECT_EQ(options.wav_path, "m.wav");
    EXPECT_EQ(options.capture_path, "m.dro");
}

// Only the first colon separates the tick from the name, so "5:a:b.bin" is tick 5 and "a:b.bin".
TEST(Options, ScreenFileNameMayHoldColons) {
    EXPECT_EQ(parsed({"--headless", "--sound", "on", "--screen-at", "5:a:b.bin"}).screens.front().second, "a:b.bin");
}

// A time in seconds from the first frame, with or without minutes; a tick;
// a scene's first frame or one of its beats, four ticks apart.
TEST(Options, StartPointsByTimeTickSceneAndBeat) {
    // 1:42 is 60 + 42 = 102 seconds and must give the same tick as "102". Beats count from 1, and
    // the first need not fall on the scene's first frame: scene3 starts at 6910 but its beat 1 is
    // 6913, so beat 420 is 6913 + 419 * 4 = 8589. In scene4 beat 383 is 11512, which puts beat 1
    // at 11512 - 382 * 4 = 9984, two ticks after the scene's start at 9982.
    const struct {
        const char* where;
        std::uint64_t tick;
    } cases[] = {{"0", 0},         {"102", 7428},      {"1:42", 7428},       {"102.5", 7464},       {"1:42.5", 7464},
                 {"t7000", 7000},  {"scene0", 0},      {"scene1", 2302},     {"scene2", 4605},      {"scene3", 6910},
                 {"scene4", 9982}, {"scene3:1", 6913}, {"scene3:420", 8589}, {"scene4:383", 11512}, {"t11512", 11512}};
    for (const auto& c : cases) {
        const Options options = parsed({"--start", c.where});
        EXPECT_EQ(options.start_tick, c.tick) << c.where;
        EXPECT_EQ(options.start_where, c.where);
    }
}

// Every tick's time as --scenes writes it names that tick again.
TEST(Options, ATimeAsWrittenForATickStartsThere) {
    // The last tick is included. Two ticks written with the same text would fail here, since one
    // text can name only one tick; the ASSERT stops at the first mismatch.
    for (std::uint64_t tick = 0; tick <= show_last_tick(); ++tick) {
        const std::string time = show_time_text(tick);
        ASSERT_EQ(parsed({"--start", time.c_str()}).start_tick, tick) << time;
    }
}

// The counterpart of parsed(): here an accepted command line fails the calling test, and the
// complaint is handed back for an exact comparison.
std::string refusal_of(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "intro");
    Options options;
    std::string complaint;
    EXPECT_FALSE(parse_options(static_cast<int>(arguments.size()), arguments.data(), options, complaint));
    return complaint;
}

// The conventions people type: NAME=VALUE, a prefix that names one option
// alone, "--" ending the options.
TEST(Options, ValuesAfterAnEqualsSignAndUnambiguousPrefixes) {
    // A prefix must be long enough to leave one candidate: "--sta" can only be --start, while
    // "--s" alone fits four options and is refused in the next test.
    const Options options = parsed({"--sound=off", "--win", "--sta", "scene2"});
    EXPECT_EQ(options.sound_answer, '0');
    EXPECT_TRUE(options.window);
    EXPECT_EQ(options.start_tick, scene_ticks(2).first_tick);
    EXPECT_EQ(parsed({"--col=16"}).colours, ColourDepth::ansi16);
    // A closing "--" with nothing after it is accepted; an argument behind it is refused even if
    // it looks like an option.
    EXPECT_TRUE(parsed({"--headless", "--sound", "on", "--"}).headless);
}

// The texts are compared in full, so rewording a complaint means changing it here. Two cases fix
// an order of checks. "--pause" is also the start of "--paused", yet it is taken as the exact name
// and not as ambiguous. And "--pause 5" lacks --headless as well, but the malformed value is what
// gets reported; only the well-formed "5:10" reaches the complaint about --headless.
TEST(Options, WhatTheTableCannotTakeIsRefusedInOneLine) {
    struct Case {
        std::vector<const char*> arguments;
        const char* complaint;
    };
    const Case cases[] = {
        {{"--s", "on"}, "'--s' could be --sound, --start, --scenes, --screen-at"},
        {{"--speed"}, "unknown option '--speed'"},
        {{"-w"}, "unknown option '-w' (options are long: --name)"},
        {{"--sound"}, "--sound needs a value"},
        {{"--window=yes"}, "--window takes no value"},
        {{"--", "--window"}, "unexpected argument '--window'"},
        {{"--sound", "on", "extra"}, "unexpected argument 'extra'"},
        {{"--wav="}, "--wav needs a file name"},
        {{"--pause", "5"}, "--pause takes TICK:VALUE, not '5'"},
        {{"--paused"}, "--paused needs --window"},
        {{"--pause", "5:10"}, "--ticks, --key, --pause, --hashes and --screen-at need --headless"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal_of(c.arguments), c.complaint);
}

// --help and the parser are made from one table: every option --help names
// is one the parser knows, taking a value exactly when --help shows one.
TEST(Options, EveryOptionOfTheHelpIsTheParsersWithItsValue) {
    std::istringstream lines(usage);
    int named = 0;
    for (std::string line; std::getline(lines, line);) {
        // Other lines of the help, such as headings or continued descriptions, do not start with
        // two spaces and two dashes and are skipped.
        if (!line.starts_with("  --")) continue;
        std::istringstream words(line);
        std::string option, argument;
        words >> option >> argument;
        // The second word is either a value or the start of the description. It counts as a value
        // if it does not begin with a lower-case letter, or if it holds a bar, as a choice like
        // on|off does. A description starting with a capital letter would therefore be misread as
        // a value.
        const bool takes_value =
            !argument.empty() && (argument[0] < 'a' || argument[0] > 'z' || argument.find('|') != std::string::npos);
        // Each option is used the wrong way on purpose: without its value, or with "=x" if it
        // takes none. The refusal then shows both that the parser knows the name, as it would
        // otherwise say "unknown option", and which kind of option it is.
        const std::string given = takes_value ? option : option + "=x";
        EXPECT_EQ(refusal_of({given.c_str()}), option + (takes_value ? " needs a value" : " takes no value"));
        ++named;
    }
    // Without this the test would pass on a help text in which no line matched the filter.
    EXPECT_GE(named, 10) << "--help lists the options";
}

// Pauses keep the order given, like keys, and a pause value of 0 is accepted.
TEST(Options, HeadlessPausesAndAPausedWindow) {
    const Options headless = parsed({"--headless", "--sound", "on", "--pause", "100:50", "--pause", "7:0"});
    EXPECT_EQ(headless.pauses, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{100, 50}, {7, 0}}));
    EXPECT_TRUE(parsed({"--window", "--paused"}).paused);
}

// The same Options object is used twice: the sound answer from the first parse must be gone
// although the second one fails, so a caller cannot act on a mixture of the two.
TEST(Options, ARefusalLeavesNothingOfAnEarlierParse) {
    Options options = parsed({"--sound", "on"});
    const char* bad[] = {"intro", "--colors", "8"};
    std::string complaint;
    EXPECT_FALSE(parse_options(3, bad, options, complaint));
    EXPECT_EQ(complaint, "--colors takes 24bit, 256 or 16, not '8'");
    EXPECT_FALSE(options.sound_answer);
}

}  // namespace
}  // namespace intro::host
