// The program's output files seen from outside: a path that cannot be
// created is refused before the show, a write that fails ends the run with a
// message and status 1, and no file is left that looks complete and is not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

struct Said {
    int status = -1;
    std::vector<std::string> lines;  // what it wrote on stderr
};

// A program's wait status and what it said, a line each.
Said said_by(int status, const std::string& output) {
    Said said;
    said.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (std::size_t start = 0, end = 0; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        said.lines.push_back(output.substr(start, end - start));
    return said;
}

// TEXT with {DIR} standing for `folder`.
std::string with_folder(std::string text, const std::string& folder) {
    for (std::size_t at = 0; (at = text.find("{DIR}")) != std::string::npos;) text.replace(at, 5, folder);
    return text;
}

// Runs `sh -c COMMAND` with its stderr read back; {DIR} stands for `folder`.
Said run(const std::string& command, const std::string& folder) {
    FILE* pipe = ::popen(("exec 2>&1 >/dev/null; " + with_folder(command, folder)).c_str(), "r");
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    return said_by(::pclose(pipe), output);
}

std::string intro(const std::string& arguments) { return std::string(INTRO_BINARY) + " " + arguments; }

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
        Refusal{"--video {DIR}/missing/v.mp4",
                "--video: cannot create '{DIR}/missing/v.mp4': No such file or directory"},
        Refusal{"--video {DIR}/sub.mkv", "--video: cannot create '{DIR}/sub.mkv': Is a directory"},
        // Created ones before the refusal leave nothing either.
        Refusal{"--hashes {DIR}/a.wav --wav {DIR}/sub/../a.wav",
                "--wav: '{DIR}/sub/../a.wav' is also the file of --hashes"},
        Refusal{"--screen-at 5:{DIR}/p.bin --screen-at 9:{DIR}/p.bin",
                "--screen-at 9: '{DIR}/p.bin' is also the file of --screen-at 5"},
        Refusal{"--wav {DIR}/v.webm --video {DIR}/v.webm", "--video: '{DIR}/v.webm' is also the file of --wav"},
        // An empty name is no file, for every option that takes one.
        Refusal{"--wav ''", "--wav needs a file name (see --help)"},
        Refusal{"--hashes ''", "--hashes needs a file name (see --help)"},
        Refusal{"--opl-capture ''", "--opl-capture needs a file name (see --help)"},
        Refusal{"--video ''", "--video needs a file name (see --help)"},
        Refusal{"--screen-at 5:", "--screen-at needs a file name after the tick (see --help)"},
        Refusal{"--hashes {DIR}/h.txt --wav ''", "--wav needs a file name (see --help)"}));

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
    for (const char* complaint : GetParam().complaints)
        complaints.push_back("intro: " + with_folder(complaint, folder));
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
    ::testing::Values(FullDevice{"--wav {DIR}/full.wav --hashes {DIR}/h.txt",
                                 "--wav: cannot write '{DIR}/full.wav': No space left on device", "h.txt", true},
                      FullDevice{"--hashes {DIR}/full.txt --wav {DIR}/a.wav",
                                 "--hashes: cannot write '{DIR}/full.txt': No space left on device", "a.wav", true},
                      FullDevice{"--screen-at 40:{DIR}/full.png --hashes {DIR}/h.txt",
                                 "--screen-at 40: cannot write '{DIR}/full.png': No space left on device", "h.txt",
                                 true},
                      FullDevice{"--video {DIR}/full.mkv --hashes {DIR}/h.txt",
                                 "--video: cannot write '{DIR}/full.mkv': No space left on device", "h.txt", true},
                      FullDevice{"--opl-capture {DIR}/full.raw --hashes {DIR}/h.txt",
                                 "--opl-capture: cannot write '{DIR}/full.raw': No space left on device", "h.txt",
                                 false}));

TEST_F(Outputs, ConsoleTextThatCannotBeWrittenFailsTheRun) {
    const Said said = run("exec " + intro("--headless --sound off --ticks 10") + " >/dev/full", folder);
    EXPECT_EQ(said.status, 1);
    EXPECT_EQ(said.lines, std::vector<std::string>{
                              "intro: cannot write the console text to standard output: No space left on device"});
}

// What `sh -c COMMAND` writes on standard output, read through a pipe, and
// its status; stderr goes nowhere.
struct Written {
    int status = -1;
    std::string bytes;
};

Written read_output(const std::string& command, const std::string& folder) {
    FILE* pipe = ::popen(("exec 2>/dev/null; " + with_folder(command, folder)).c_str(), "r");
    Written written;
    char buffer[65536];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) written.bytes.append(buffer, n);
    const int status = ::pclose(pipe);
    written.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return written;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct PipedOutput {
    const char* option;
    const char* arguments;  // after --headless --sound on
};

class ThroughAPipe : public Outputs, public ::testing::WithParamInterface<PipedOutput> {};

// A pipe cannot be rewound: what goes into it is final as it is written,
// and standard output then carries that output alone.
TEST_P(ThroughAPipe, IsTheFileOfTheSameRunByteForByte) {
    const std::string run_with =
        intro(std::string("--headless --sound on ") + GetParam().arguments + " ") + GetParam().option;
    ASSERT_EQ(run(run_with + " {DIR}/file", folder).status, 0);
    const Written piped = read_output(run_with + " /dev/stdout", folder);
    EXPECT_EQ(piped.status, 0);
    const std::string file = contents(folder + "/file");
    ASSERT_GT(file.size(), 44u);
    EXPECT_EQ(piped.bytes.size(), file.size());
    EXPECT_TRUE(piped.bytes == file);
}

INSTANTIATE_TEST_SUITE_P(Runs, ThroughAPipe,
                         ::testing::Values(PipedOutput{"--wav", "--ticks 200"},
                                           PipedOutput{"--wav", "--ticks 2000 --key 500:x --key 900:y"},
                                           PipedOutput{"--wav", "--start scene3 --ticks 8000 --key 7500:esc"},
                                           PipedOutput{"--wav", "--start t11000"},
                                           PipedOutput{"--wav", "--video {DIR}/v.mkv --ticks 100"},
                                           PipedOutput{"--hashes", "--ticks 300"}));

// FFmpeg reads the piped WAV as a whole file, to its end, with no word of
// a length that does not fit.
TEST_F(Outputs, APipedWavIsReadToItsEndByFfmpeg) {
    ASSERT_EQ(run(intro("--headless --sound on --ticks 2000 --wav {DIR}/a.wav"), folder).status, 0);
    const std::string wav = contents(folder + "/a.wav");
    const Said said = run("exec 2>&1; " + intro("--headless --sound on --ticks 2000 --wav /dev/stdout") +
                              " | ffmpeg -v warning -nostdin -f wav -i - -f s16le -y {DIR}/decoded.raw",
                          folder);
    EXPECT_EQ(said.status, 0);
    EXPECT_EQ(said.lines, std::vector<std::string>{});
    EXPECT_TRUE(contents(folder + "/decoded.raw") == wav.substr(44));
}

// The program with standard output (1) or standard error (2) on a pipe whose
// reader has gone, as `| head` leaves it; the other one read back.
Said run_into_a_gone_reader(int stream, const std::vector<std::string>& arguments) {
    int gone[2], told[2];
    if (::pipe(gone) != 0 || ::pipe(told) != 0) return {};
    ::close(gone[0]);
    std::vector<char*> argv{const_cast<char*>(INTRO_BINARY)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t show = ::fork();
    if (show == 0) {
        ::dup2(gone[1], stream);
        ::dup2(told[1], stream == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO);
        ::close(gone[1]);
        ::close(told[0]);
        ::close(told[1]);
        ::execv(INTRO_BINARY, argv.data());
        ::_exit(127);
    }
    ::close(gone[1]);
    ::close(told[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n = 0; (n = ::read(told[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(told[0]);
    int status = 0;
    ::waitpid(show, &status, 0);
    return said_by(status, output);
}

// A failed write like any other: one line naming the file, the run's other
// files not kept, status 1; no silent end by SIGPIPE.
TEST_F(Outputs, AWavWhoseReaderWentAwayFailsTheRun) {
    const Said said = run_into_a_gone_reader(
        STDOUT_FILENO, {"--headless", "--sound", "on", "--wav", "/dev/stdout", "--hashes", folder + "/h.txt"});
    EXPECT_EQ(said.status, 1);
    EXPECT_EQ(said.lines,
              (std::vector<std::string>{"intro: --wav: cannot write '/dev/stdout': Broken pipe",
                                        "intro: --hashes: '" + folder + "/h.txt' not kept: the run was cut short"}));
    EXPECT_TRUE(entries().empty());
}

// The console text is an output: written at the end, its failure fails the
// run, and the files, whole by then, are kept.
TEST_F(Outputs, ConsoleTextWhoseReaderWentAwayFailsTheRun) {
    const Said said = run_into_a_gone_reader(
        STDOUT_FILENO, {"--headless", "--sound", "off", "--ticks", "10", "--hashes", folder + "/h.txt"});
    EXPECT_EQ(said.status, 1);
    EXPECT_EQ(said.lines,
              std::vector<std::string>{"intro: cannot write the console text to standard output: Broken pipe"});
    EXPECT_EQ(entries(), std::vector<std::string>{"h.txt"});
}

// Progress nobody reads stops; the video is made all the same.
TEST_F(Outputs, AVideosProgressWhoseReaderWentAwayStopsButTheVideoIsMade) {
    const Said said = run_into_a_gone_reader(STDERR_FILENO, {"--video", folder + "/v.mkv", "--ticks", "100"});
    EXPECT_EQ(said.status, 0);
    EXPECT_EQ(entries(), std::vector<std::string>{"v.mkv"});
    EXPECT_TRUE(contents(folder + "/v.mkv").starts_with("\x1a\x45\xdf\xa3"));
}

// The shell's redirection that closes the stream.
class StartedWithAStreamClosed : public Outputs, public ::testing::WithParamInterface<const char*> {};

// Else the first file made takes the closed stream's number, and what the
// program writes there goes into the file.
TEST_P(StartedWithAStreamClosed, WritesTheSameFilesAndSucceeds) {
    const std::string arguments = "--headless --sound on --ticks 300 --hashes {DIR}/h.txt --wav {DIR}/a.wav";
    fs::create_directory(folder + "/open");
    ASSERT_EQ(run(intro(with_folder(arguments, folder + "/open")), folder).status, 0);
    fs::rename(folder + "/open", folder + "/reference");
    fs::create_directory(folder + "/open");
    EXPECT_EQ(run(intro(with_folder(arguments, folder + "/open")) + " " + GetParam(), folder).status, 0);
    for (const char* name : {"h.txt", "a.wav"})
        EXPECT_TRUE(contents(folder + "/open/" + name) == contents(folder + "/reference/" + name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Streams, StartedWithAStreamClosed, ::testing::Values("<&-", ">&-", "2>&-", "<&- >&- 2>&-"));

// The video's progress, written while the file is open, goes nowhere.
TEST_F(Outputs, AVideoStartedWithStandardErrorClosedHoldsNoProgress) {
    const Said said = run(intro("--video {DIR}/v.mkv --ticks 100") + " 2>&-", folder);
    EXPECT_EQ(said.status, 0);
    const std::string video = contents(folder + "/v.mkv");
    EXPECT_TRUE(video.starts_with("\x1a\x45\xdf\xa3"));
    EXPECT_EQ(video.find("real time"), std::string::npos);
}

// A file-size limit makes writes past 64 KiB fail as a full disk does.
TEST_F(Outputs, AWavCutShortByTheFileSizeLimitLeavesNoFile) {
    const Said said =
        run("trap '' XFSZ; ulimit -f 64; exec " + intro("--headless --sound on --wav {DIR}/a.wav"), folder);
    EXPECT_EQ(said.status, 1);
    EXPECT_EQ(said.lines,
              std::vector<std::string>{"intro: --wav: cannot write '" + folder + "/a.wav': File too large"});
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
        if (!mounted)
            GTEST_SKIP()
                << "cannot mount a 64 KiB tmpfs here (needs root); the file-size limit test covers the same path";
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
