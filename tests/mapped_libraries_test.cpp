// Which shared libraries a run of the program maps, as the dynamic loader
// reports them (LD_DEBUG=files): FFmpeg's only when a video is written, SDL's
// never in a headless run; and a video whose library cannot be loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "command_output.h"
#include "platform/host/video/ffmpeg_library.h"
#include "scratch_folder.h"

namespace {

using intro::testing::ScratchFolderTest;
namespace fs = std::filesystem;

struct Mapped {
    int status = -1;
    std::string said;                  // standard error
    std::set<std::string> all;         // every library the loader brought in
    std::set<std::string> executable;  // those the executable's own list names
    std::set<std::string> opened;      // those the program opened itself, at run time
};

// Runs the program with `arguments` in `environment` (NAME=VALUE ...).
Mapped run_intro(const std::string& arguments, const std::string& environment = "LD_DEBUG=files") {
    const std::string binary = INTRO_BINARY;
    const intro::testing::CommandOutput run =
        intro::testing::run_command(environment + " " + binary + " " + arguments + " 2>&1 >/dev/null");
    Mapped mapped;
    mapped.status = run.status;
    mapped.said = run.output;
    static const std::regex line(R"(file=(\S+) \[\d+\];  (needed|dynamically loaded) by (\S+) \[)");
    const std::string& said = mapped.said;
    for (std::sregex_iterator it(said.begin(), said.end(), line), end; it != end; ++it) {
        const std::string soname = (*it)[1];
        mapped.all.insert(soname);
        if ((*it)[2] == "needed" && (*it)[3] == binary) mapped.executable.insert(soname);
        if ((*it)[2] == "dynamically loaded") mapped.opened.insert(soname);
    }
    return mapped;
}

bool is_ffmpeg(const std::string& soname) { return soname.starts_with("libav") || soname.starts_with("libsw"); }

int ffmpeg_count(const std::set<std::string>& sonames) {
    return static_cast<int>(std::count_if(sonames.begin(), sonames.end(), is_ffmpeg));
}

class MappedLibraries : public ScratchFolderTest {
protected:
    MappedLibraries() : ScratchFolderTest("mapped_libraries") {}
};

TEST_F(MappedLibraries, RunsWithoutAVideoMapNoFfmpegLibrary) {
    const std::string runs[] = {
        "--headless --sound off --ticks 30",
        "--headless --sound on --ticks 30 --wav /dev/null",
        "--headless --sound on --start scene2 --ticks 30 --opl-capture " + scratch + "/capture.dro",
        "--scenes",
        // Refused by its name alone, before FFmpeg is needed.
        "--video " + scratch + "/show.avi",
    };
    for (const std::string& arguments : runs) {
        const Mapped mapped = run_intro(arguments);
        EXPECT_TRUE(mapped.executable.contains("libc.so.6")) << arguments;  // the loader did report
        EXPECT_EQ(ffmpeg_count(mapped.all), 0) << arguments;
        EXPECT_FALSE(mapped.all.contains("libSDL2-2.0.so.0")) << arguments;
    }
}

TEST_F(MappedLibraries, AVideoOpensTheFiveFfmpegLibrariesAtRunTime) {
    const Mapped mapped = run_intro("--video " + scratch + "/show.mkv --ticks 3");
    EXPECT_EQ(mapped.status, 0);
    const std::string five[] = {"libavutil.so.", "libswresample.so.", "libswscale.so.", "libavcodec.so.",
                                "libavformat.so."};
    for (const std::string& prefix : five) {
        const bool opened = std::any_of(mapped.opened.begin(), mapped.opened.end(),
                                        [&](const std::string& soname) { return soname.starts_with(prefix); });
        EXPECT_TRUE(opened) << prefix;
    }
    EXPECT_EQ(ffmpeg_count(mapped.executable), 0);
}

// The loader looks in LD_LIBRARY_PATH first: an empty file there under one
// of FFmpeg's sonames is a library that cannot be loaded.
TEST_F(MappedLibraries, AVideoWhoseLibraryCannotBeLoadedIsRefusedInOneLineBeforeTheShow) {
    const std::string libraries = scratch + "/lib", videos = scratch + "/videos";
    for (const char* soname : intro::host::ffmpeg_sonames) {
        fs::remove_all(libraries);
        fs::create_directories(libraries);
        fs::create_directories(videos);
        const std::string stand_in = libraries + "/" + soname, video = videos + "/show.mkv";
        std::FILE* empty = std::fopen(stand_in.c_str(), "w");
        ASSERT_NE(empty, nullptr);
        std::fclose(empty);
        const Mapped mapped = run_intro("--video " + video, "LD_LIBRARY_PATH=" + libraries);
        EXPECT_EQ(mapped.status, 2) << soname;
        EXPECT_EQ(mapped.said, "intro: " + video + ": cannot load FFmpeg: " + stand_in + ": file too short\n");
        EXPECT_TRUE(fs::is_empty(videos)) << soname;
    }
}

}  // namespace
