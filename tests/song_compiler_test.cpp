// The song compiler refuses a source that does not describe six whole
// patterns of 64 rows of four cells, naming the line: each case is the song
// itself with one fault written into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "command_output.h"
#include "test_paths.h"

namespace {

using intro::testing::run_command;

// A folder of the test's own, made empty.
std::string scratch_folder(const std::string& name) {
    std::string folder = intro::testing::temp_path(name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::string song_text() {
    std::ifstream in(SONG_SOURCE);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Fault {
    const char* name;
    const char* row;         // a line of the song, as it stands there
    const char* written_as;  // what the fault makes of it
    const char* complaint;
};

const Fault faults[] = {
    {"short_row", "00  C-2 00 0 10 | C-3 00 1 A0 | D#3 00 1 00 | G-3 00 1 00\n",
     "00  C-2 00 0 10 | C-3 00 1 A0 | D#3 00 1 00\n", "fewer than four cells"},
    {"long_row", "00  C-2 00 0 10 | C-3 00 1 A0 | D#3 00 1 00 | G-3 00 1 00\n",
     "00  C-2 00 0 10 | C-3 00 1 A0 | D#3 00 1 00 | G-3 00 1 00 | G-3 00 1 00\n", "more than four cells"},
    {"row_out_of_order", "00  C-2 00 0 10 | C-3 00 1 A0 | D#3 00 1 00 | G-3 00 1 00\n",
     "01  C-2 00 0 10 | C-3 00 1 A0 | D#3 00 1 00 | G-3 00 1 00\n", "expected row 0"},
    {"bad_instrument", "00  C-2 00 0 10 | C-3 00 1 A0 | D#3 00 1 00 | G-3 00 1 00\n",
     "00  C-2 00 7 10 | C-3 00 1 A0 | D#3 00 1 00 | G-3 00 1 00\n", "bad instrument '7'"},
    {"pattern_misnumbered", "pattern 1", "pattern 2", "patterns must be numbered 0, 1, 2, ..."},
};

class SongCompilerRefuses : public ::testing::TestWithParam<Fault> {};

TEST_P(SongCompilerRefuses, NamingTheLineAndTheFault) {
    const Fault& fault = GetParam();
    std::string text = song_text();
    const std::size_t at = text.find(fault.row);
    ASSERT_NE(at, std::string::npos) << "the song no longer has the row " << fault.row;
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    text.replace(at, std::string(fault.row).size(), fault.written_as);
    const std::string folder = scratch_folder(std::string("song_compiler_") + fault.name);
    const std::string source = folder + "/song.txt";
    std::ofstream(source) << text;
    const auto result = run_command(std::string(SONG_COMPILER) + " " + source + " " + folder + "/out.cpp 2>&1");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, source + ":" + std::to_string(line) + ": " + fault.complaint + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "/out.cpp")) << "nothing is written for a refused song";
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Faults, SongCompilerRefuses, ::testing::ValuesIn(faults),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(SongCompiler, TheSongItselfCompiles) {
    const std::string folder = scratch_folder("song_compiler_whole");
    const auto result = run_command(std::string(SONG_COMPILER) + " " + SONG_SOURCE + " " + folder + "/out.cpp 2>&1");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(std::filesystem::exists(folder + "/out.cpp"));
    std::filesystem::remove_all(folder);
}

}  // namespace
