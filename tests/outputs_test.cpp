// The program's output files seen from outside: a path that cannot be
// created is refused before the show, a write that fails ends the run with a
// message and status 1, and no file is left that looks complete and is not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

struct Said {
    int status = -1;
    std::vector<std::string> lines;  // what it wrote on stderr
};

// Runs `sh -c COMMAND` with its stderr read back; {DIR} stands for `folder`.
Said run(std::string command, const std::string& folder) {
    for (std::size_t at; (at = command.find("{DIR}")) != std::string::npos;) command.replace(at, 5, folder);
    FILE* pipe = ::popen(("exec 2>&1 >/dev/null; " + command).c_str(), "r");
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    Said said;
    said.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (std::size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        said.lines.push_back(output.substr(start, end - start));
    return said;
}

std::string intro(const std::string& arguments) { return std::string(INTRO_BINARY) + " " + arguments; }

std::string with_folder(std::string text, const std::string& folder) {
    for (std::size_t at; (at = text.find("{DIR}")) != std::string::npos;) text.replace(at, 5, folder);
    return text;
}

class Outputs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder = intro::testing::temp_path(name);
        fs::remove_all(folder);
        fs::create_directory(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder;
};

struct Refusal {
    const char* arguments;  // after --headless --sound off --ticks 20
    const char* complaint;
};

class RefusedOutput : public Outputs, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedOutput, BeforeTheShowWithStatusTwoAndOneLineNamingThePath) {
    for (const char* name : {"sub", "sub.raw", "sub.mkv"}) fs::create_directory(folder + "/" + name);
    const Said said = run(intro("--headless --sound off --ticks 20 ") + GetParam().arguments, folder);
    EXPECT_EQ(said.status, 2);
    EXPECT_EQ(said.lines, std::vector<std::string>{"intro: " + with_folder(GetParam().complaint, folder)});
    EXPECT_EQ(entries(), (std::vector<std::string>{"sub", "sub.mkv", "sub.raw"}));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedOutput,
    ::testing::Values(
        Refusal{"--wav {DIR}/missing/a.wav", "--wav: cannot create '{DIR}/missing/a.wav': No such file or directory"},
        Refusal{"--opl-capture {DIR}/missing/a.raw",
                "--opl-capture: cannot create '{DIR}/missing/a.raw': No such file or directory"},
        Refusal{"--wav {DIR}/sub", "--wav: cannot create '{DIR}/sub': Is a directory"},
        Refusal{"--opl-capture {DIR}/sub.raw", "--opl-capture: cannot create '{DIR}/sub.raw': Is a directory"},
        Refusal{"--hashes {DIR}/missing/h.txt",
                "--hashes: cannot create '{DIR}/missing/h.txt': No such file or directory"},
        Refusal{"--screen-at 5:{DIR}/missing/p.png",
                "--screen-at 5: cannot create '{DIR}/missing/p.png': No such file or directory"},
        Refusal{"--video {DIR}/missing/v.mp4", "--video: cannot create '{DIR}/missing/v.mp4': No such file or directory"},
        Refusal{"--video {DIR}/sub.mkv", "--video: cannot create '{DIR}/sub.mkv': Is a directory"},
        // Created ones before the refusal leave nothing either.
        Refusal{"--hashes {DIR}/a.wav --wav {DIR}/sub/../a.wav",
                "--wav: '{DIR}/sub/../a.wav' is also the file of --hashes"},
        Refusal{"--screen-at 5:{DIR}/p.bin --screen-at 9:{DIR}/p.bin",
                "--screen-at 9: '{DIR}/p.bin' is also the file of --screen-at 5"},
        Refusal{"--wav {DIR}/v.webm --video {DIR}/v.webm", "--video: '{DIR}/v.webm' is also the file of --wav"}));

struct MissedPage {
    const char* arguments;
    std::vector<const char*> complaints;
    std::vector<std::string> written;
};

class PageNeverReached : public Outputs, public ::testing::WithParamInterface<MissedPage> {};

TEST_P(PageNeverReached, IsNamedAndTheRunFails) {
    const Said said = run(intro("--headless --sound off ") + GetParam().arguments, folder);
    EXPECT_EQ(said.status, 1);
    std::vector<std::string> complaints;
    for (const char* complaint : GetParam().complaints) complaints.push_back("intro: " + with_folder(complaint, folder));
    EXPECT_EQ(said.lines, complaints);
    EXPECT_EQ(entries(), GetParam().written);
    for (const std::string& name : GetParam().written) EXPECT_EQ(fs::file_size(folder + "/" + name), 4000u);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PageNeverReached,
    ::testing::Values(
        // The show ends by itself at tick 11512.
        MissedPage{"--screen-at 50000:{DIR}/f.bin",
                   {"--screen-at 50000: the show ended at tick 11512; '{DIR}/f.bin' was not written"},
                   {}},
        MissedPage{"--key 10:esc --screen-at 100:{DIR}/f.bin --screen-at 5:{DIR}/g.bin --screen-at 200:{DIR}/h.bin",
                   {"--screen-at 100: the show ended at tick 10; '{DIR}/f.bin' was not written",
                    "--screen-at 200: the show ended at tick 10; '{DIR}/h.bin' was not written"},
                   {"g.bin"}}));

struct FullDevice {
    const char* arguments;  // after --headless --sound on, with --screen-at 11000:{DIR}/late.bin
    const char* failure;
    const char* other;  // the other output that records the run
    bool cut_short;     // the failure came during the show and ended it
};

class DeviceFull : public Outputs, public ::testing::WithParamInterface<FullDevice> {};

// Through a link named as the option wants it, every output can be /dev/full.
// (A video's progress lines aside.)
TEST_P(DeviceFull, TellsWhyAndKeepsNothingOfARunItCutShort) {
    for (const char* name : {"full.wav", "full.raw", "full.txt", "full.png", "full.mkv"})
        fs::create_symlink("/dev/full", folder + "/" + name);
    const FullDevice& c = GetParam();
    Said said =
        run(intro(std::string("--headless --sound on ") + c.arguments + " --screen-at 11000:{DIR}/late.bin"), folder);
    std::erase_if(said.lines, [](const std::string& line) { return line.starts_with("video "); });
    EXPECT_EQ(said.status, 1);
    ASSERT_FALSE(said.lines.empty());
    EXPECT_EQ(said.lines.front(), "intro: " + with_folder(c.failure, folder));
    const std::string other = folder + "/" + c.other;
    if (!c.cut_short) {
        // Only the capture, written at the end, failed: the rest is whole.
        EXPECT_EQ(said.lines.size(), 1u);
        EXPECT_TRUE(fs::exists(other));
        EXPECT_EQ(fs::file_size(folder + "/late.bin"), 4000u);
        return;
    }
    ASSERT_EQ(said.lines.size(), 3u);
    EXPECT_EQ(said.lines[1], "intro: --" + std::string(c.other == std::string("h.txt") ? "hashes" : "wav") + ": '" +
                                 other + "' not kept: the run was cut short");
    // The page late in the show tells where it ended: long before tick 11512.
    const std::string ended = "intro: --screen-at 11000: the show ended at tick ";
    ASSERT_TRUE(said.lines[2].starts_with(ended)) << said.lines[2];
    EXPECT_LT(std::stoul(said.lines[2].substr(ended.size())), 200u) << said.lines[2];
    EXPECT_FALSE(fs::exists(other));
    EXPECT_FALSE(fs::exists(folder + "/late.bin"));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, DeviceFull,
    ::testing::Values(
        FullDevice{"--wav {DIR}/full.wav --hashes {DIR}/h.txt",
                   "--wav: cannot write '{DIR}/full.wav': No space left on device", "h.txt", true},
        FullDevice{"--hashes {DIR}/full.txt --wav {DIR}/a.wav",
                   "--hashes: cannot write '{DIR}/full.txt': No space left on device", "a.wav", true},
        FullDevice{"--screen-at 40:{DIR}/full.png --hashes {DIR}/h.txt",
                   "--screen-at 40: cannot write '{DIR}/full.png': No space left on device", "h.txt", true},
        FullDevice{"--video {DIR}/full.mkv --hashes {DIR}/h.txt",
                   "--video: cannot write '{DIR}/full.mkv': No space left on device", "h.txt", true},
        FullDevice{"--opl-capture {DIR}/full.raw --hashes {DIR}/h.txt",
                   "--opl-capture: cannot write '{DIR}/full.raw': No space left on device", "h.txt", false}));

TEST_F(Outputs, ConsoleTextThatCannotBeWrittenFailsTheRun) {
    const Said said = run("exec " + intro("--headless --sound off --ticks 10") + " >/dev/full", folder);
    EXPECT_EQ(said.status, 1);
    EXPECT_EQ(said.lines,
              std::vector<std::string>{"intro: cannot write the console text to standard output: No space left on device"});
}

// A file-size limit makes writes past 64 KiB fail as a full disk does.
TEST_F(Outputs, AWavCutShortByTheFileSizeLimitLeavesNoFile) {
    const Said said = run("trap '' XFSZ; ulimit -f 64; exec " + intro("--headless --sound on --wav {DIR}/a.wav"), folder);
    EXPECT_EQ(said.status, 1);
    EXPECT_EQ(said.lines, std::vector<std::string>{"intro: --wav: cannot write '" + folder + "/a.wav': File too large"});
    EXPECT_TRUE(entries().empty());
}

// A show held up by a reader that never reads is ended by SIGTERM while its
// WAV is half written: the signal takes the unfinished file with it.
TEST_F(Outputs, ASignalLeavesNoUnfinishedFile) {
    const std::string fifo = folder + "/hashes";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const pid_t show = ::fork();
    if (show == 0) {
        ::execl(INTRO_BINARY, INTRO_BINARY, "--headless", "--sound", "on", "--hashes", fifo.c_str(), "--wav",
                (folder + "/a.wav").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The WAV has begun, under whatever name, once the folder holds more than the pipe.
    int status = 0;
    while (entries().size() < 2) {
        ASSERT_EQ(::waitpid(show, &status, WNOHANG), 0) << "the show ended by itself";
        ::usleep(1000);
    }
    ::kill(show, SIGTERM);
    ::waitpid(show, &status, 0);
    ::close(reader);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(entries(), std::vector<std::string>{"hashes"});
}

// SIGTERM the moment the first temporary file appears, before the program
// may have done anything more with it: the earliest a signal can find a
// file. A window between making a file and its clean-up's reach showed in
// one run of four here; twenty runs find it all but surely.
TEST_F(Outputs, ASignalTheMomentAFileAppearsLeavesNothing) {
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    const std::string wav = folder + "/a.wav";
    const std::string capture = folder + "/a.raw";
    for (int run = 0; run < 20; ++run) {
        const pid_t show = ::fork();
        if (show == 0) {
            ::execl(INTRO_BINARY, INTRO_BINARY, "--headless", "--sound", "on", "--wav", wav.c_str(), "--opl-capture",
                    capture.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        pollfd created{watch, POLLIN, 0};
        ASSERT_EQ(::poll(&created, 1, -1), 1);
        ::kill(show, SIGTERM);
        int status = 0;
        ASSERT_EQ(::waitpid(show, &status, 0), show);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "run " << run << ": " << status;
        ASSERT_EQ(entries(), std::vector<std::string>{}) << "run " << run;
        // Every name this run made, so that the next wait is for the next run's.
        char events[4096];
        while (::read(watch, events, sizeof events) > 0) {
        }
    }
    ::close(watch);
}

// A full file system, where the test may mount one.
class FullDisk : public Outputs {
protected:
    void SetUp() override {
        Outputs::SetUp();
        mounted = std::system(("mount -t tmpfs -o size=64k tmpfs '" + folder + "' 2>/dev/null").c_str()) == 0;
        if (!mounted) GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here (needs root); the file-size limit test covers the same path";
    }
    void TearDown() override {
        if (mounted) std::system(("umount '" + folder + "'").c_str());
        Outputs::TearDown();
    }
    bool mounted = false;
};

TEST_F(FullDisk, AWavThatDoesNotFitLeavesNoFile) {
    // Before, 64 KiB were left whose header claimed 15.7 MB.
    const Said said = run(intro("--headless --sound on --wav {DIR}/a.wav"), folder);
    EXPECT_EQ(said.status, 1);
    EXPECT_EQ(said.lines,
              std::vector<std::string>{"intro: --wav: cannot write '" + folder + "/a.wav': No space left on device"});
    EXPECT_TRUE(entries().empty());
}

TEST_F(FullDisk, ACaptureThatDoesNotFitLeavesNoFileAndTheOneBeforeStays) {
    // The show's capture is some 33 KB; 40 KB of the 64 are taken.
    std::system(("head -c 40960 /dev/zero > '" + folder + "/taken'").c_str());
    std::system(("echo old > '" + folder + "/a.raw'").c_str());
    const Said said = run(intro("--headless --sound on --opl-capture {DIR}/a.raw"), folder);
    EXPECT_EQ(said.status, 1);
    EXPECT_EQ(said.lines, std::vector<std::string>{"intro: --opl-capture: cannot write '" + folder +
                                                   "/a.raw': No space left on device"});
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.raw", "taken"}));
    EXPECT_EQ(fs::file_size(folder + "/a.raw"), 4u);
}

}  // namespace
