// --version: the program's name and version, and each library's version as
// built and as loaded, held against the same libraries linked into this test;
// a library that cannot be loaded is named, not guessed; and the README, the
// manual and the Debian package say the same version.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "command_output.h"
#include "scratch_folder.h"

namespace {

using intro::testing::ScratchFolderTest;

using Said = intro::testing::CommandOutput;

Said run_intro(const std::string& environment, const std::string& arguments) {
    return intro::testing::run_command(environment + " " INTRO_BINARY " " + arguments + " 2>&1");
}

std::string ffmpeg_version(unsigned version) {
    return std::to_string(AV_VERSION_MAJOR(version)) + "." + std::to_string(AV_VERSION_MINOR(version)) + "." +
           std::to_string(AV_VERSION_MICRO(version));
}

std::string sdl_version(const SDL_version& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
}

// The row of `library`: its built and loaded columns, or nothing.
std::smatch row(const std::string& text, const std::string& library) {
    std::smatch match;
    const std::regex line("\n  " + library + " +(\\S+) +([^\n]+)\n");
    if (!std::regex_search(text, match, line)) ADD_FAILURE() << "no row for " << library << " in:\n" << text;
    return match;
}

void expect_row(const std::string& text, const std::string& library, const std::string& built,
                const std::string& loaded) {
    const std::smatch match = row(text, library);
    if (match.empty()) return;
    EXPECT_EQ(match[1], built) << library;
    EXPECT_EQ(match[2], loaded) << library;
}

std::string read_file(const std::string& path) {
    std::ifstream file(path);
    EXPECT_TRUE(file) << path;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class Version : public ScratchFolderTest {
protected:
    Version() : ScratchFolderTest("version") {}
};

TEST_F(Version, NamesTheProgramAndEachLibraryAsBuiltAndAsLoaded) {
    const Said said = run_intro("", "--version");
    ASSERT_EQ(said.status, 0) << said.output;
    EXPECT_EQ(said.output.substr(0, said.output.find('\n')), "intro " INTRO_VERSION);

    SDL_version sdl_built, sdl_loaded;
    SDL_VERSION(&sdl_built);
    SDL_GetVersion(&sdl_loaded);
    expect_row(said.output, "SDL", sdl_version(sdl_built), sdl_version(sdl_loaded));
    expect_row(said.output, "libpng", PNG_LIBPNG_VER_STRING, png_get_libpng_ver(nullptr));
    expect_row(said.output, "libavutil", ffmpeg_version(LIBAVUTIL_VERSION_INT), ffmpeg_version(avutil_version()));
    expect_row(said.output, "libavcodec", ffmpeg_version(LIBAVCODEC_VERSION_INT), ffmpeg_version(avcodec_version()));
    expect_row(said.output, "libavformat", ffmpeg_version(LIBAVFORMAT_VERSION_INT), ffmpeg_version(avformat_version()));
    expect_row(said.output, "libswscale", ffmpeg_version(LIBSWSCALE_VERSION_INT), ffmpeg_version(swscale_version()));
    expect_row(said.output, "libswresample", ffmpeg_version(LIBSWRESAMPLE_VERSION_INT),
               ffmpeg_version(swresample_version()));
}

// An empty file under each soname, first in the search path.
TEST_F(Version, ALibraryThatCannotBeLoadedIsNamedAndTheRestStillSaid) {
    const std::string sdl_soname = "libSDL2-2.0.so.0";
    const std::string ffmpeg_soname = "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR);
    for (const std::string& soname : {sdl_soname, ffmpeg_soname}) std::ofstream(scratch + "/" + soname);
    const Said said = run_intro("LD_LIBRARY_PATH=" + scratch, "--version");
    ASSERT_EQ(said.status, 0) << said.output;
    const std::smatch sdl = row(said.output, "SDL");
    if (!sdl.empty()) {
        EXPECT_TRUE(sdl[2].str().starts_with("not loaded: ")) << said.output;
        EXPECT_NE(sdl[2].str().find(sdl_soname), std::string::npos) << said.output;
    }
    expect_row(said.output, "libavcodec", ffmpeg_version(LIBAVCODEC_VERSION_INT), "not loaded");
    const std::regex ffmpeg_reason("\nFFmpeg not loaded: [^\n]*" + ffmpeg_soname);
    EXPECT_TRUE(std::regex_search(said.output, ffmpeg_reason)) << said.output;
    expect_row(said.output, "libpng", PNG_LIBPNG_VER_STRING, png_get_libpng_ver(nullptr));
}

TEST(VersionText, TheReadmeTheManualAndThePackageSayTheProgramsVersion) {
    std::smatch match;
    const std::string readme = read_file(README_PATH);
    ASSERT_TRUE(std::regex_search(readme, match, std::regex("The current version is ([0-9][^ ,;:]*[0-9])")));
    EXPECT_EQ(match[1], INTRO_VERSION);
    const std::string manual = read_file(MANUAL_PATH);
    ASSERT_TRUE(std::regex_search(manual, match, std::regex("\n\\.Os \\S+ (\\S+)\n")));
    EXPECT_EQ(match[1], INTRO_VERSION);
    // The Debian package's version is its newest changelog entry's: a native
    // package, so the program's own.
    const std::string changelog = read_file(CHANGELOG_PATH);
    ASSERT_TRUE(std::regex_search(changelog, match, std::regex("^\\S+ \\(([^)]+)\\) ")));
    EXPECT_EQ(match[1], INTRO_VERSION);
}

}  // namespace
