// `intro --video`: the show run headless into a file, read back and held
// against the same run's own screens (--screen-at) and sound (--wav): the
// frames, their rate and shape, the chapters, the sound in step; the
// progress line; bad paths, a write fault and an interrupt leaving nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/version.h"
#include "scratch_folder.h"
#include "test_paths.h"
#include "video_file.h"
#include "wav_file.h"

namespace {

using namespace intro::testing;
namespace fs = std::filesystem;

// One tick: 16384 timer clocks of 88/105 microseconds.
constexpr double tick_s = 16384.0 * 88 / 105e6;
constexpr int file_width = 800, file_height = 600;
constexpr int screen_width = 720;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Temporary files of `path` left beside it (".NAME.XXXXXX.part").
std::vector<std::string> left_beside(const std::string& path) {
    const fs::path file(path);
    const std::string prefix = "." + file.filename().string() + ".";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".part")) left.push_back(name);
    }
    return left;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Outcome {
    int status = -1;     // the exit status; -1 if it did not exit
    std::string errors;  // standard error
};

// Runs the program with `arguments` (quoted as a shell wants them).
Outcome run_intro(const std::string& arguments) {
    const std::string errors = temp_path("stderr.txt");
    const std::string command = std::string(INTRO_BINARY) + " " + arguments + " >/dev/null 2>" + quoted(errors);
    const int status = std::system(command.c_str());
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(errors)};
    fs::remove(errors);
    return outcome;
}

// The file's picture of a 720x400 screen: each 9x16 cell drawn 10x24, its
// upper half block (lines 0-6) in rows 0-9 and its lower one (lines 7-15) in
// rows 10-23, every pixel from the nearest line and column of its half.
std::vector<Rgb> as_in_file(const std::vector<Rgb>& screen) {
    std::vector<Rgb> picture(file_width * file_height);
    for (int y = 0; y < file_height; ++y) {
        const int within = y % 24;
        const int line = within < 10 ? within * 7 / 10 : 7 + (within - 10) * 9 / 14;
        const Rgb* source_row = screen.data() + (y / 24 * 16 + line) * screen_width;
        Rgb* row = picture.data() + y * file_width;
        for (int x = 0; x < file_width; ++x) row[x] = source_row[x / 10 * 9 + x % 10 * 9 / 10];
    }
    return picture;
}

// The WAV's chip samples at 48 kHz, in the file's sound's units. The WAV
// says 49716 Hz; the chip's true rate is 105 MHz / (88 x 24), and both rates
// times 88 x 24 keep that ratio exact.
std::vector<float> at_48_khz(const Wav& wav) {
    EXPECT_EQ(wav.rate_hz, 49716u);
    std::vector<float> in(wav.samples.begin(), wav.samples.end());
    for (float& sample : in) sample /= 32768;
    SwrContext* resampler = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_FLT, 48000 * 88 * 24, &mono, AV_SAMPLE_FMT_FLT, 105'000'000, 0,
                        nullptr);
    swr_init(resampler);
    std::vector<float> out(static_cast<std::size_t>(swr_get_out_samples(resampler, static_cast<int>(in.size()))));
    const auto* source = reinterpret_cast<const std::uint8_t*>(in.data());
    auto* target = reinterpret_cast<std::uint8_t*>(out.data());
    const int made =
        swr_convert(resampler, &target, static_cast<int>(out.size()), &source, static_cast<int>(in.size()));
    // The resampler's own delay comes out at the end: flush it.
    target += static_cast<std::size_t>(made) * sizeof(float);
    const int tail = swr_convert(resampler, &target, static_cast<int>(out.size()) - made, nullptr, 0);
    swr_free(&resampler);
    out.resize(static_cast<std::size_t>(made + std::max(tail, 0)));
    return out;
}

// Where the file's sound best matches the reference, within +-2 ms, over
// [from_s, to_s): the lag in 48 kHz samples (positive: the file is late),
// the level of the file against the reference there, and how well they match.
struct SoundMatch {
    int lag_samples;
    double level_db;
    double correlation;
};

SoundMatch match_sound(const std::vector<float>& file, const std::vector<float>& reference, double from_s,
                       double to_s) {
    const auto from = static_cast<std::ptrdiff_t>(from_s * 48000), to = static_cast<std::ptrdiff_t>(to_s * 48000);
    SoundMatch best{0, 0, -2};
    for (int lag = -96; lag <= 96; ++lag) {
        double product = 0, file_energy = 0, reference_energy = 0;
        for (std::ptrdiff_t m = from; m < to; ++m) {
            const std::ptrdiff_t at = m + lag;
            const double f =
                at >= 0 && at < std::ssize(file) ? static_cast<double>(file[static_cast<std::size_t>(at)]) : 0.0;
            const double r =
                m < std::ssize(reference) ? static_cast<double>(reference[static_cast<std::size_t>(m)]) : 0.0;
            product += f * r;
            file_energy += f * f;
            reference_energy += r * r;
        }
        const double correlation = product / std::sqrt(file_energy * reference_energy);
        if (correlation > best.correlation) best = {lag, 10 * std::log10(file_energy / reference_energy), correlation};
    }
    return best;
}

void expect_sound_matches(const std::vector<float>& file, const std::vector<float>& reference, double from_s,
                          double to_s, double min_correlation) {
    const SoundMatch match = match_sound(file, reference, from_s, to_s);
    std::printf("sound %.1f-%.1f s: lag %d samples, level %+.3f dB, correlation %.5f\n", from_s, to_s,
                match.lag_samples, match.level_db, match.correlation);
    EXPECT_LT(std::abs(match.lag_samples), 48) << "1 ms at 48 kHz";
    EXPECT_LT(std::abs(match.level_db), 0.5);
    EXPECT_GT(match.correlation, min_correlation);
}

// The progress line as a log sees it: a line every few seconds, then the
// last, each "video  P%  D/T frames ...", D rising to T.
void expect_progress_to(const std::string& errors, std::uint64_t frames_total) {
    const std::regex line_form(
        R"(video +(\d+)%  (\d+)/(\d+) frames  [0-9.]+x real time  (\d+:\d\d left|took \d+:\d\d))");
    std::istringstream lines(errors);
    std::string line;
    std::uint64_t last_done = 0;
    int count = 0;
    while (std::getline(lines, line)) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(line, parts, line_form)) << line;
        EXPECT_EQ(std::stoull(parts[3]), frames_total) << line;
        EXPECT_GT(std::stoull(parts[2]), last_done) << line;
        last_done = std::stoull(parts[2]);
        ++count;
    }
    EXPECT_EQ(last_done, frames_total);
    EXPECT_GE(count, 1);
}

// ---- A part of the show: 601 frames, ticks 0 to 600.

constexpr int clip_ticks = 600;
constexpr int clip_frames = clip_ticks + 1;
// The first frame (the page after the first pass, before any tick), one
// with the cursor lit and one with it dark (it turns every 8.3 ticks).
constexpr int probe_ticks[] = {0, 301, 310};

// The same run, headless: its WAV and the screens at the probe ticks.
struct Reference {
    std::vector<float> sound;  // at 48 kHz
    std::vector<std::vector<Rgb>> screens;
};

const Reference& reference() {
    static const Reference made = [] {
        Reference reference;
        const std::string wav = temp_path("clip.wav");
        std::string arguments = "--headless --sound on --ticks " + std::to_string(clip_ticks) + " --wav " + quoted(wav);
        for (const int tick : probe_ticks)
            arguments += " --screen-at " + std::to_string(tick) + ":" +
                         quoted(temp_path("clip" + std::to_string(tick) + ".png"));
        EXPECT_EQ(run_intro(arguments).status, 0);
        reference.sound = at_48_khz(read_wav(wav));
        fs::remove(wav);
        for (const int tick : probe_ticks) {
            const std::string png = temp_path("clip" + std::to_string(tick) + ".png");
            int width = 0, height = 0;
            reference.screens.push_back(read_png_rgb(png, width, height));
            EXPECT_EQ(width, 720);
            EXPECT_EQ(height, 400);
            fs::remove(png);
        }
        return reference;
    }();
    return made;
}

struct FormatCase {
    const char* extension;
    const char* video_codec;
    double min_psnr_db;      // of each probe frame against the screen; infinity: exact
    double min_correlation;  // of the sound with the WAV's; 1: the same samples
};

// The largest difference between the file's sound and the reference, in
// 16-bit steps, sample by sample from the start.
double largest_difference(const std::vector<float>& file, const std::vector<float>& reference, std::size_t count) {
    double largest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double difference = static_cast<double>(file.at(i)) - static_cast<double>(reference.at(i));
        largest = std::max(largest, std::abs(difference) * 32768);
    }
    return largest;
}

class VideoShowTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(VideoShowTest, FramesAreTheScreensOfTheirTicksAndTheSoundIsTheWavs) {
    const FormatCase& format = GetParam();
    const Reference& expected = reference();
    const std::string path = temp_path(std::string("clip") + format.extension);
    const Outcome outcome = run_intro("--video " + quoted(path) + " --ticks " + std::to_string(clip_ticks));
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    expect_progress_to(outcome.errors, clip_frames);
    EXPECT_EQ(left_beside(path), std::vector<std::string>{});
    const DecodedVideo file = decode_video(path, 0, probe_ticks[std::size(probe_ticks) - 1] + 1);
    const std::string probed =
        ffprobe(path, "-count_frames -select_streams v:0 -show_entries stream=nb_read_frames,display_aspect_ratio");
    fs::remove(path);

    EXPECT_EQ(file.video_codec, format.video_codec);
    ASSERT_EQ(file.frame_times_s.size(), std::size_t{clip_frames});
    for (std::size_t i = 0; i < file.frame_times_s.size(); ++i)
        ASSERT_NEAR(file.frame_times_s[i], static_cast<double>(i) * tick_s, 0.0006) << "frame " << i;
    EXPECT_NEAR(av_q2d(file.frame_rate), 1 / tick_s, 0.01);
    EXPECT_NEAR(file.duration_s, clip_frames * tick_s, tick_s);
    EXPECT_EQ(file.width, file_width);
    EXPECT_EQ(file.height, file_height);
    EXPECT_NE(probed.find("display_aspect_ratio=4:3"), std::string::npos) << probed;
    EXPECT_NE(probed.find("nb_read_frames=601"), std::string::npos) << probed;
    // The run stays in scene 0: one chapter, from the first frame.
    ASSERT_EQ(file.chapters.size(), 1u);
    EXPECT_EQ(file.chapters[0].second, "Tunnel");
    EXPECT_NEAR(file.chapters[0].first, 0.0, 0.001);

    for (std::size_t i = 0; i < std::size(probe_ticks); ++i) {
        const int tick = probe_ticks[i];
        const std::vector<Rgb> screen = as_in_file(expected.screens[i]);
        const std::vector<Rgb>& frame = file.frames.at(static_cast<std::size_t>(tick));
        const double psnr = psnr_db(frame, screen);
        std::printf("%s: tick %d PSNR %.2f dB\n", format.extension, tick, psnr);
        if (std::isinf(format.min_psnr_db))
            EXPECT_TRUE(same_pixels(frame, screen)) << "tick " << tick << ", PSNR " << psnr << " dB";
        else EXPECT_GE(psnr, format.min_psnr_db) << "tick " << tick;
    }

    if (format.min_correlation == 1) {
        // Lossless: the WAV's very samples, resampled as the encoder does
        // (which rounds to 16 bits and filters in fixed point, hence up to
        // 3 steps), up to a filter's length (2 ms) before the WAV's end,
        // where the file's sound goes on through the last frame.
        const std::size_t count = expected.sound.size() - 96;
        EXPECT_GT(count, std::size_t{clip_ticks * 640});
        EXPECT_LE(largest_difference(file.audio, expected.sound, count), 3.0);
    } else {
        expect_sound_matches(file.audio, expected.sound, 0.0, clip_frames * tick_s, format.min_correlation);
    }
    EXPECT_NEAR(file.audio_end_s, clip_frames * tick_s, tick_s);
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoShowTest,
                         ::testing::Values(FormatCase{".mkv", "ffv1", std::numeric_limits<double>::infinity(), 1},
                                           FormatCase{".mp4", "h264", 40.0, 0.99},
                                           FormatCase{".webm", "vp9", 40.0, 0.99}),
                         [](const auto& instance) { return std::string(instance.param.extension + 1); });

// Exports the run that `arguments` (after --video FILE) ask for into
// `name`, reads the file back and removes it; the progress lines in
// `progress`.
DecodedVideo export_run(const std::string& name, const std::string& arguments, std::string& progress) {
    const std::string path = temp_path(name);
    const Outcome outcome = run_intro("--video " + quoted(path) + " " + arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    progress = outcome.errors;
    DecodedVideo file = decode_video(path);
    fs::remove(path);
    return file;
}

TEST(VideoShowRunTest, SilenceWhenTheSoundIsOffAndSixtyFramesASecondOnRequest) {
    std::string progress;
    const DecodedVideo file = export_run("quiet.mkv", "--sound off --ticks 99 --video-fps 60", progress);
    // 100 ticks are 1.373 s: 83 frames at 60 a second, the last from 82/60 s.
    const auto frames = static_cast<std::size_t>(std::ceil(100 * tick_s * 60));
    EXPECT_EQ(frames, 83u);
    EXPECT_EQ(file.frame_times_s.size(), frames);
    EXPECT_NEAR(av_q2d(file.frame_rate), 60.0, 1e-9);
    expect_progress_to(progress, frames);
    ASSERT_FALSE(file.audio.empty());
    EXPECT_NEAR(file.audio_end_s, static_cast<double>(frames) / 60, 0.001);
    for (const float sample : file.audio) ASSERT_EQ(sample, 0.0f);
}

// The progress line counts to the run's own end, found before the first
// frame: ESC at tick 300 ends this run there, whatever --ticks says.
TEST(VideoShowRunTest, EscapeEndsTheFileAndTheCount) {
    std::string progress;
    const DecodedVideo file = export_run("escape.mkv", "--ticks 600 --key 100:x --key 300:esc", progress);
    EXPECT_EQ(file.frame_times_s.size(), 301u);
    expect_progress_to(progress, 301);
}

// Bursts of skips run through every scene in a few dozen ticks (a burst
// cannot reach past the end of the scene it falls in): the show ends long
// before the tick limit, the count knows it, and every scene has its chapter.
TEST(VideoShowRunTest, SkipsShortenTheFileAndTheCountAndKeepEveryChapter) {
    const std::pair<int, int> bursts[] = {{10, 24}, {20, 24}, {30, 24}, {40, 32}, {50, 16}};  // (tick, keys)
    std::string keys;
    for (const auto& [tick, count] : bursts)
        for (int i = 0; i < count; ++i) keys += " --key " + std::to_string(tick) + ":x";
    std::string progress;
    const DecodedVideo file = export_run("skips.mkv", "--ticks 600" + keys, progress);
    const std::size_t frames = file.frame_times_s.size();
    EXPECT_GT(frames, 50u);
    EXPECT_LT(frames, 100u);
    expect_progress_to(progress, frames);
    const char* titles[] = {"Tunnel", "Landscape", "Helmet", "Globe", "Greetings"};
    ASSERT_EQ(file.chapters.size(), std::size(titles));
    for (std::size_t i = 0; i < std::size(titles); ++i) {
        EXPECT_EQ(file.chapters[i].second, titles[i]);
        if (i > 0) {
            EXPECT_GT(file.chapters[i].first, file.chapters[i - 1].first);
        }
    }
    EXPECT_LT(file.chapters.back().first, static_cast<double>(frames) * tick_s);
}

// From a start point: time 0 of the file is the start point's frame, its
// first chapter is the scene running there, the next scene's chapter falls
// at its first frame, and the sound is that of the WAV from the same start
// point, which is the whole run's (start_test).
TEST(VideoShowRunTest, FromAStartPointTheFileBeginsThereInItsScene) {
    constexpr int start = 4500, last = 4700;  // scene 1; scene 2's first frame is tick 4605
    const std::string wav = temp_path("from.wav"), png = temp_path("from.png");
    ASSERT_EQ(run_intro("--headless --sound on --start t" + std::to_string(start) + " --ticks " + std::to_string(last) +
                        " --wav " + quoted(wav) + " --screen-at " + std::to_string(start) + ":" + quoted(png))
                  .status,
              0);
    const std::vector<float> sound = at_48_khz(read_wav(wav));
    int width = 0, height = 0;
    const std::vector<Rgb> screen = as_in_file(read_png_rgb(png, width, height));
    fs::remove(wav);
    fs::remove(png);
    const std::string path = temp_path("from.mkv");
    const Outcome outcome = run_intro("--video " + quoted(path) + " --start t" + std::to_string(start) + " --ticks " +
                                      std::to_string(last));
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    expect_progress_to(outcome.errors, last - start + 1);
    const DecodedVideo file = decode_video(path, 0, 1);
    fs::remove(path);
    ASSERT_EQ(file.frame_times_s.size(), std::size_t{last - start + 1});
    EXPECT_NEAR(file.frame_times_s.front(), 0.0, 0.0006);
    EXPECT_TRUE(same_pixels(file.frames[0], screen));
    ASSERT_EQ(file.chapters.size(), 2u);
    EXPECT_EQ(file.chapters[0].second, "Landscape");
    EXPECT_NEAR(file.chapters[0].first, 0.0, 0.001);
    EXPECT_EQ(file.chapters[1].second, "Helmet");
    EXPECT_NEAR(file.chapters[1].first, (4605 - start) * tick_s, 0.001);
    // Lossless: the WAV's samples, resampled as the encoder does (see above).
    const std::size_t count = sound.size() - 96;
    EXPECT_GT(count, std::size_t{(last - start) * 640});
    EXPECT_LE(largest_difference(file.audio, sound, count), 3.0);
}

// ---- Refusals and faults: one line, and no file left that looks whole.

class VideoShowFaultTest : public ScratchFolderTest {
protected:
    VideoShowFaultTest() : ScratchFolderTest("video_show_faults") {}
};

TEST_F(VideoShowFaultTest, BadRequestsAreRefusedBeforeAnyWork) {
    const struct {
        std::string arguments;
        std::string says;
    } cases[] = {
        {"--video " + quoted(scratch + "/show.avi"), scratch + "/show.avi: unknown video format"},
        {"--video " + quoted(scratch + "/missing/show.mp4"),
         "--video: cannot create '" + scratch + "/missing/show.mp4': No such file or directory"},
        {"--video-fps 60", "--video-fps, --video-scale, --video-chroma and --video-format need --video"},
        {"--video " + quoted(scratch + "/show.mp4") + " --video-fps 23",
         "--video-fps takes a rate from 24 to 120 frames a second (30, or 30000/1001), not '23'"},
        {"--video " + quoted(scratch + "/show.mp4") + " --video-fps 121/1", "not '121/1'"},
        {"--video " + quoted(scratch + "/show.mp4") + " --video-fps 30000/0", "not '30000/0'"},
        {"--video " + quoted(scratch + "/show.mp4") + " --video-scale 5", "--video-scale takes 1 to 4, not '5'"},
        {"--video " + quoted(scratch + "/show.mp4") + " --video-chroma 422",
         "--video-chroma takes 420 or 444, not '422'"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run_intro(c.arguments);
        EXPECT_EQ(outcome.status, 2) << c.arguments;
        EXPECT_NE(outcome.errors.find(c.says), std::string::npos) << outcome.errors;
        EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
        EXPECT_TRUE(fs::is_empty(scratch)) << c.arguments;
    }
}

// Starts the program on `arguments` with standard error into `errors`,
// each of its files limited to `file_limit` bytes: past that the kernel
// refuses the write, as a full disk would.
pid_t start_intro(const std::vector<std::string>& arguments, const std::string& errors, rlim_t file_limit) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    std::FILE* sink = std::freopen(errors.c_str(), "w", stderr);
    if (!sink || !std::freopen("/dev/null", "w", stdout)) ::_exit(127);
    const rlimit limit{file_limit, file_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<char*> argv{const_cast<char*>(INTRO_BINARY)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(INTRO_BINARY, argv.data());
    ::_exit(127);
}

struct Ending {
    int status = -1;  // the exit status, if it exited
    int signal = 0;   // the signal that ended it, if one did
};

Ending ending(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

// A fault that ends the show: the progress line's last state says it
// stopped, then the one line of why.
TEST_F(VideoShowFaultTest, AWriteFaultMidWayIsReportedAndLeavesNothing) {
    const std::string path = scratch + "/limited.mp4", errors = temp_path("limited.txt");
    const pid_t child = start_intro({"--video", path, "--ticks", "600"}, errors, 256 * 1024);
    EXPECT_EQ(ending(child).status, 1);
    const std::vector<std::string> said = lines_of(read_text(errors));
    fs::remove(errors);
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said.back(), "intro: --video: cannot write '" + path + "': File too large");
    const std::regex stopped(R"(video +\d+%  (\d+)/601 frames  [0-9.]+x real time  stopped after \d+:\d\d)");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(said[said.size() - 2], parts, stopped)) << said[said.size() - 2];
    EXPECT_LT(std::stoull(parts[1]), 601u);
    EXPECT_TRUE(fs::is_empty(scratch));
}

// Ctrl-C ends the program as the signal does, and the unfinished file goes
// with it; a log keeps the whole progress lines written before.
TEST_F(VideoShowFaultTest, AnInterruptedExportLeavesNothing) {
    const std::string path = scratch + "/stopped.mkv", errors = temp_path("stopped.txt");
    const pid_t child = start_intro({"--video", path}, errors, RLIM_INFINITY);
    // Once the first line is written, Ctrl-C.
    for (int waited = 0; read_text(errors).find('\n') == std::string::npos && waited < 6000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(child, SIGINT);
    const Ending ended = ending(child);
    EXPECT_EQ(ended.signal, SIGINT);
    const std::string said = read_text(errors);
    fs::remove(errors);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), '\n');
    for (const std::string& line : lines_of(said)) EXPECT_TRUE(line.starts_with("video  ")) << line;
    EXPECT_TRUE(fs::is_empty(scratch));
}

// The rehearsal runs in a copy of the process while the other outputs are
// open: they come out as a run without --video writes them.
TEST_F(VideoShowFaultTest, OutputsBesideTheVideoAreAsWithoutIt) {
    const std::string alone = scratch + "/alone.wav", beside = scratch + "/beside.wav";
    ASSERT_EQ(run_intro("--headless --sound on --ticks 100 --wav " + quoted(alone)).status, 0);
    const Outcome outcome = run_intro("--video " + quoted(scratch + "/v.mkv") + " --ticks 100 --wav " + quoted(beside));
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_GT(fs::file_size(alone), 100u * 682 * 2);  // 682.7 samples a tick
    EXPECT_EQ(read_text(beside), read_text(alone));
}

// ---- Rates, sizes, colours, copies and pipes.

// Any rate from 24 to 120 as the container states it, and sizes to 4x.
TEST(VideoShowRunTest, RatesAndSizesAsAsked) {
    const struct {
        const char* name;
        const char* arguments;
        const char* rate;
        int width, height;
    } cases[] = {
        {"rate30.mp4", "--video-fps 30", "r_frame_rate=30/1", 800, 600},
        {"rate30.webm", "--video-fps 30", "r_frame_rate=30/1", 800, 600},
        {"rate30.mkv", "--video-fps 30", "r_frame_rate=30/1", 800, 600},
        {"ntsc.mp4", "--video-fps 30000/1001", "r_frame_rate=30000/1001", 800, 600},
        {"rate24.mkv", "--video-fps 24", "r_frame_rate=24/1", 800, 600},
        {"rate120.mp4", "--video-fps 120", "r_frame_rate=120/1", 800, 600},
        {"scale3.mp4", "--video-scale 3", "r_frame_rate=1640625/22528", 2400, 1800},
        {"scale4.mp4", "--video-scale 4", "r_frame_rate=1640625/22528", 3200, 2400},
    };
    for (const auto& c : cases) {
        const std::string path = temp_path(c.name);
        const Outcome outcome = run_intro("--video " + quoted(path) + " --ticks 20 " + c.arguments);
        ASSERT_EQ(outcome.status, 0) << c.name << outcome.errors;
        const std::string probed = ffprobe(path, "-select_streams v:0 -show_entries stream=r_frame_rate,width,height");
        fs::remove(path);
        EXPECT_NE(probed.find(std::string(c.rate) + "\n"), std::string::npos) << c.name << probed;
        EXPECT_NE(probed.find("width=" + std::to_string(c.width) + "\n"), std::string::npos) << c.name << probed;
        EXPECT_NE(probed.find("height=" + std::to_string(c.height) + "\n"), std::string::npos) << c.name << probed;
    }
}

// At 4:4:4 every pixel keeps its colour: a picture with the font's 9-pixel
// cells (scene 1's framed title, tick 2685) decodes to the VGA's PNG of that
// tick within the codec's loss, where 4:2:0 smears the cells' edges.
TEST(VideoShowRunTest, FullChromaKeepsTheFontsEdges) {
    constexpr int tick = 2685;
    const std::string png = temp_path("title.png");
    ASSERT_EQ(run_intro("--headless --sound off --start t" + std::to_string(tick) + " --ticks " + std::to_string(tick) +
                        " --screen-at " + std::to_string(tick) + ":" + quoted(png))
                  .status,
              0);
    int width = 0, height = 0;
    const std::vector<Rgb> screen = as_in_file(read_png_rgb(png, width, height));
    fs::remove(png);
    std::map<std::string, double> psnr;
    for (const char* chroma : {"420", "444"})
        for (const char* format : {".mp4", ".webm"}) {
            const std::string path = temp_path(std::string("chroma") + chroma + format);
            const Outcome outcome = run_intro("--video " + quoted(path) + " --video-chroma " + chroma + " --start t" +
                                              std::to_string(tick) + " --ticks " + std::to_string(tick + 3));
            ASSERT_EQ(outcome.status, 0) << outcome.errors;
            const std::string probed = ffprobe(path, "-select_streams v:0 -show_entries stream=pix_fmt,profile");
            const DecodedVideo file = decode_video(path, 0, 1);
            fs::remove(path);
            psnr[std::string(chroma) + format] = psnr_db(file.frames.at(0), screen);
            std::printf("%s %s: %.2f dB\n", chroma, format, psnr[std::string(chroma) + format]);
            if (std::string(chroma) == "444") {
                EXPECT_NE(probed.find("pix_fmt=yuv444p"), std::string::npos) << probed;
                EXPECT_NE(probed.find(std::string(format) == ".mp4" ? "profile=High 4:4:4" : "profile=Profile 1"),
                          std::string::npos)
                    << probed;
            }
        }
    // Measured: 52.9 dB (H.264 at CRF 12) and 56.1 dB (VP9 at CRF 16) at
    // 4:4:4, 36.8 dB at 4:2:0.
    EXPECT_GE(psnr["444.mp4"], 50.0);
    EXPECT_GE(psnr["444.webm"], 50.0);
    EXPECT_LT(psnr["420.mp4"], 40.0);
    EXPECT_LT(psnr["420.webm"], 40.0);
}

// The MP4 is copied as it is into other files: its chapters are only the
// chapter list, no data stream. Into MP4 and QuickTime every stream goes as
// it is (their muxer adds a text track of the chapters of its own);
// Matroska takes no MP4 timed text, whose streams are turned into SubRip on
// the way.
TEST(VideoShowRunTest, AnMp4CopiesIntoOtherFilesWithItsChapters) {
    const std::string path = temp_path("copied.mp4");
    ASSERT_EQ(run_intro("--video " + quoted(path) + " --sound off --ticks 2400").status, 0);
    const std::string streams = ffprobe(path, "-show_entries stream=codec_type");
    EXPECT_EQ(streams.find("codec_type=data"), std::string::npos) << streams;
    const struct {
        const char* name;
        const char* options;
    } copies[] = {{"copy.mkv", "-c copy -c:s srt"}, {"copy.mp4", "-c copy"}, {"copy.mov", "-c copy"}};
    for (const auto& copy : copies) {
        const std::string target = temp_path(copy.name);
        const int status = std::system(("ffmpeg -v error -y -i " + quoted(path) + " -map 0 " + copy.options + " " +
                                        quoted(target) + " 2>/dev/null")
                                           .c_str());
        EXPECT_EQ(status, 0) << copy.name;
        const std::string probed = ffprobe(target, "-show_entries stream=codec_type:chapter_tags=title");
        fs::remove(target);
        EXPECT_NE(probed.find("TAG:title=Tunnel\nTAG:title=Landscape\n"), std::string::npos) << copy.name << probed;
        const std::vector<std::string> lines = lines_of(probed);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.starts_with("codec_type=") && line != "codec_type=data";
                                }),
                  4)
            << copy.name << probed;
    }
    fs::remove(path);
}

// Matroska through a pipe keeps its chapters: the rehearsal knows the scenes
// before the first frame. Bursts of skips reach every scene in a few dozen
// ticks.
TEST(VideoShowRunTest, MatroskaThroughAPipeHasEveryChapter) {
    std::string keys;
    for (const auto& [tick, count] : {std::pair{10, 24}, {20, 24}, {30, 24}, {40, 32}, {50, 16}})
        for (int i = 0; i < count; ++i) keys += " --key " + std::to_string(tick) + ":x";
    const std::string piped = temp_path("piped.mkv"), errors = temp_path("piped.txt");
    const int status = std::system((std::string(INTRO_BINARY) + " --video - --video-format mkv --ticks 600" + keys +
                                    " 2>" + quoted(errors) + " | cat >" + quoted(piped))
                                       .c_str());
    ASSERT_EQ(WEXITSTATUS(status), 0) << read_text(errors);
    const DecodedVideo file = decode_video(piped);
    fs::remove(piped);
    fs::remove(errors);
    const char* titles[] = {"Tunnel", "Landscape", "Helmet", "Globe", "Greetings"};
    ASSERT_EQ(file.chapters.size(), std::size(titles));
    for (std::size_t i = 0; i < std::size(titles); ++i) EXPECT_EQ(file.chapters[i].second, titles[i]);
    EXPECT_GT(file.frame_times_s.size(), 50u);
}

// ---- The music alone, and what every file says about itself.

struct SoundCase {
    const char* extension;
    const char* codec;
    int rate_hz;
    double min_correlation;  // with the WAV's sound; 1: the very samples
};

void PrintTo(const SoundCase& sound, std::ostream* out) { *out << sound.extension; }

class SoundFileTest : public ::testing::TestWithParam<SoundCase> {};

// From a start point in scene 1, where the music plays: the file holds what
// the WAV of the same run holds, from the same sample to the same end.
TEST_P(SoundFileTest, HoldsTheMusicAsTheWavOfTheRunDoes) {
    const SoundCase& sound = GetParam();
    const std::string run = "--start t4500 --ticks 4700";
    static const Wav wav = [&] {
        const std::string path = temp_path("sound.wav");
        EXPECT_EQ(run_intro("--headless --sound on " + run + " --wav " + quoted(path)).status, 0);
        Wav read = read_wav(path);
        fs::remove(path);
        return read;
    }();
    const std::string path = temp_path(std::string("sound") + sound.extension);
    const Outcome outcome = run_intro("--audio " + quoted(path) + " " + run);
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.errors, "");
    int rate_hz = 0;
    const std::vector<float> played = decode_sound(path, rate_hz);
    const std::string probed = ffprobe(path, "-show_entries stream=codec_name,sample_rate");
    fs::remove(path);

    EXPECT_NE(probed.find(std::string("codec_name=") + sound.codec + "\n"), std::string::npos) << probed;
    EXPECT_EQ(rate_hz, sound.rate_hz);
    const double wav_s = static_cast<double>(wav.samples.size()) / wav.rate_hz;
    EXPECT_GT(wav_s, 199 * tick_s);
    if (sound.min_correlation == 1) {
        ASSERT_EQ(played.size(), wav.samples.size());
        for (std::size_t i = 0; i < wav.samples.size(); ++i)
            ASSERT_EQ(std::lround(played[i] * 32768), std::lround(wav.samples[i])) << "sample " << i;
        return;
    }
    expect_sound_matches(played, at_48_khz(wav), 0.05, wav_s - 0.05, sound.min_correlation);
    // As long, within a tick; MP3's decoder gives out whole frames of 1152.
    const double played_s = static_cast<double>(played.size()) / rate_hz;
    EXPECT_NEAR(played_s, wav_s, std::string(sound.extension) == ".mp3" ? 1152.0 / 48000 + tick_s : tick_s);
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundFileTest,
                         ::testing::Values(SoundCase{".flac", "flac", 49716, 1},
                                           SoundCase{".wav", "pcm_s16le", 49716, 1},
                                           SoundCase{".ogg", "vorbis", 48000, 0.99},
                                           SoundCase{".opus", "opus", 48000, 0.99},
                                           SoundCase{".mp3", "mp3", 48000, 0.99}),
                         [](const auto& instance) { return std::string(instance.param.extension + 1); });

// Title, year and the program, where players and file managers read them:
// the container's tags, or the stream's (Ogg's comments).
TEST(FileTagsTest, EveryFileSaysItsTitleYearAndProgram) {
    ::setenv("SOURCE_DATE_EPOCH", "946684800", 1);  // 2000-01-01
    for (const char* name :
         {"tags.mp4", "tags.webm", "tags.mkv", "tags.flac", "tags.ogg", "tags.opus", "tags.mp3", "tags.wav"}) {
        const std::string path = temp_path(name);
        const bool sound = !std::string(name).ends_with(".mp4") && !std::string(name).ends_with(".webm") &&
                           !std::string(name).ends_with(".mkv");
        const Outcome outcome = run_intro(std::string(sound ? "--audio " : "--video ") + quoted(path) + " --ticks 20");
        ASSERT_EQ(outcome.status, 0) << outcome.errors;
        std::string tags = ffprobe(path, "-show_entries format_tags:stream_tags");
        fs::remove(path);
        for (char& c : tags) c = static_cast<char>(std::tolower(c));
        EXPECT_NE(tags.find("tag:title=intro\n"), std::string::npos) << name << tags;
        EXPECT_NE(tags.find("tag:date=2000\n"), std::string::npos) << name << tags;
        EXPECT_NE(tags.find(std::string("tag:comment=made by intro ") + intro::program_version +
                            " from the show's own code\n"),
                  std::string::npos)
            << name << tags;
    }
    ::unsetenv("SOURCE_DATE_EPOCH");
}

// ---- Short clips: scene 3's first 301 ticks, looping.

constexpr int clip_start = 6910;  // scene 3's first frame
constexpr int clip_last = clip_start + 300;

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t little_endian(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes.at(at + static_cast<std::size_t>(i)));
    return value;
}

// The screen of each tick asked for, as the VGA shows it, scaled as a file
// holds it.
std::vector<std::vector<Rgb>> screens_at(const std::vector<int>& ticks) {
    std::string arguments =
        "--headless --sound off --start t" + std::to_string(clip_start) + " --ticks " + std::to_string(clip_last);
    for (const int tick : ticks)
        arguments +=
            " --screen-at " + std::to_string(tick) + ":" + quoted(temp_path("at" + std::to_string(tick) + ".png"));
    EXPECT_EQ(run_intro(arguments).status, 0);
    std::vector<std::vector<Rgb>> screens;
    for (const int tick : ticks) {
        const std::string png = temp_path("at" + std::to_string(tick) + ".png");
        int width = 0, height = 0;
        screens.push_back(as_in_file(read_png_rgb(png, width, height)));
        fs::remove(png);
    }
    return screens;
}

// The tick on screen at the start of frame `k` of a clip at `fps`.
int tick_of_frame(std::size_t k, double fps) {
    return clip_start + static_cast<int>(std::floor(static_cast<double>(k) / fps / tick_s + 1e-9));
}

std::string clip_arguments(const std::string& path) {
    return "--video " + quoted(path) + " --start scene3 --ticks " + std::to_string(clip_last);
}

// A GIF counts in hundredths: its 50 frames a second are two each, the
// last lasting to the clip's end, so 301 ticks last their own time within
// a frame; every frame the screen of its time in the text colours, pixel
// for pixel; looping for ever.
TEST(ClipTest, AGifKeepsTheShowsTimeAndItsColours) {
    const std::string path = temp_path("clip.gif");
    const Outcome outcome = run_intro(clip_arguments(path));
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    const std::vector<std::size_t> probes = {0, 100, 206};
    const DecodedVideo file = decode_video(path, 0, 207);
    const std::string probed = ffprobe(path, "-show_entries format=duration");
    const std::string bytes = read_bytes(path);
    fs::remove(path);

    const std::size_t frames = 207;  // 301 ticks at 50 a second, rounded up
    ASSERT_EQ(file.frame_times_s.size(), frames);
    for (std::size_t k = 0; k < frames; ++k) ASSERT_NEAR(file.frame_times_s[k], static_cast<double>(k) / 50, 1e-6);
    const double duration_s = std::stod(probed.substr(probed.find('=') + 1));
    EXPECT_NEAR(duration_s, 301 * tick_s, 1.0 / 50) << probed;
    // The looping extension, with a count of 0: for ever.
    const std::size_t loop = bytes.find("NETSCAPE2.0");
    ASSERT_NE(loop, std::string::npos);
    EXPECT_EQ(little_endian(bytes, loop + 13, 2), 0u);
    std::vector<int> ticks;
    ticks.reserve(probes.size());
    for (const std::size_t k : probes) ticks.push_back(tick_of_frame(k, 50));
    const std::vector<std::vector<Rgb>> screens = screens_at(ticks);
    for (std::size_t i = 0; i < probes.size(); ++i)
        EXPECT_TRUE(same_pixels(file.frames[probes[i]], screens[i])) << "frame " << probes[i] << ", tick " << ticks[i];
}

// APNG and WebP keep the show's own rate: a frame per tick (WebP merges
// the ticks that change nothing), the last lasting its tick; looping.
TEST(ClipTest, AnApngAndAWebpKeepEveryTick) {
    const std::string apng = temp_path("clip.apng"), webp = temp_path("clip.webp");
    for (const std::string& path : {apng, webp}) {
        const Outcome outcome = run_intro(clip_arguments(path));
        ASSERT_EQ(outcome.status, 0) << outcome.errors;
    }
    const DecodedVideo file = decode_video(apng, 0, 301);
    const std::string png_bytes = read_bytes(apng), webp_bytes = read_bytes(webp);
    fs::remove(apng);

    ASSERT_EQ(file.frame_times_s.size(), 301u);
    for (std::size_t k = 0; k < 301; ++k) ASSERT_NEAR(file.frame_times_s[k], static_cast<double>(k) * tick_s, 0.0005);
    const std::size_t control = png_bytes.find("acTL");
    ASSERT_NE(control, std::string::npos);
    EXPECT_EQ(png_bytes.substr(control + 8, 4), std::string(4, '\0'));  // plays: 0, for ever
    const std::vector<std::vector<Rgb>> screens = screens_at({clip_start, clip_start + 150});
    EXPECT_TRUE(same_pixels(file.frames[0], screens[0]));
    EXPECT_TRUE(same_pixels(file.frames[150], screens[1]));

    // WebP: its frames' durations (ms) add up to the clip's time, and it loops.
    ASSERT_EQ(webp_bytes.substr(8, 4), "WEBP");
    std::uint64_t duration_ms = 0;
    int loops = -1;
    for (std::size_t at = 12; at + 8 <= webp_bytes.size();) {
        const std::string chunk = webp_bytes.substr(at, 4);
        const std::uint32_t size = little_endian(webp_bytes, at + 4, 4);
        if (chunk == "ANIM") loops = static_cast<int>(little_endian(webp_bytes, at + 12, 2));
        if (chunk == "ANMF") duration_ms += little_endian(webp_bytes, at + 8 + 12, 3);
        at += 8 + size + (size & 1);
    }
    EXPECT_EQ(loops, 0);
    EXPECT_NEAR(static_cast<double>(duration_ms) / 1000, 301 * tick_s, tick_s);
    // Its first frame, pixel for pixel, through libwebp's own tools.
    const std::string first = temp_path("first.webp"), first_png = temp_path("first.png");
    if (std::system(("webpmux -get frame 1 " + quoted(webp) + " -o " + quoted(first) + " >/dev/null 2>&1 && dwebp " +
                     quoted(first) + " -o " + quoted(first_png) + " >/dev/null 2>&1")
                        .c_str()) == 0) {
        int width = 0, height = 0;
        EXPECT_TRUE(same_pixels(read_png_rgb(first_png, width, height), screens[0]));
    } else {
        ADD_FAILURE() << "webpmux and dwebp (Debian's webp) are needed to read the WebP back";
    }
    fs::remove(webp);
    fs::remove(first);
    fs::remove(first_png);
}

TEST_F(VideoShowFaultTest, AClipLongerThanHalfAMinuteIsRefused) {
    const Outcome outcome = run_intro("--video " + quoted(scratch + "/long.gif") + " --start scene3");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.errors.find("a clip lasts at most 30 s"), std::string::npos) << outcome.errors;
    EXPECT_NE(outcome.errors.find("--ticks"), std::string::npos) << outcome.errors;
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
    EXPECT_TRUE(fs::is_empty(scratch));
}

// ---- The whole show, once.

// Scene 0 ends with its beat 576 on tick 1 + 575 x 4 = 2301, so scene 1
// draws its first frame at 2302; its beats run from 2305 to 4605, where
// scene 2 draws at once; scene 2's from 4609 to 6909; scene 3's 768 from
// 6913 to 9981; scene 4 beats on ticks that are multiples of 4, from 9984,
// and its beat 383 on 11512 ends the show: 11513 frames.
TEST(VideoWholeShowTest, EveryTickAChapterPerSceneAndTheSoundInStepToTheEnd) {
    const std::string path = temp_path("show.mp4"), wav = temp_path("show.wav");
    const Outcome outcome = run_intro("--video " + quoted(path));
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    ASSERT_EQ(run_intro("--headless --sound on --wav " + quoted(wav)).status, 0);
    const DecodedVideo file = decode_video(path);
    const std::vector<float> sound = at_48_khz(read_wav(wav));
    fs::remove(path);
    fs::remove(wav);

    constexpr std::size_t frames = 11513;
    expect_progress_to(outcome.errors, frames);
    ASSERT_EQ(file.frame_times_s.size(), frames);
    EXPECT_NEAR(file.frame_times_s.back(), (frames - 1) * tick_s, 0.0006);
    EXPECT_NEAR(file.duration_s, frames * tick_s, tick_s);
    const std::pair<int, const char*> chapters[] = {
        {0, "Tunnel"}, {2302, "Landscape"}, {4605, "Helmet"}, {6910, "Globe"}, {9982, "Greetings"}};
    ASSERT_EQ(file.chapters.size(), std::size(chapters));
    for (std::size_t i = 0; i < std::size(chapters); ++i) {
        EXPECT_EQ(file.chapters[i].second, chapters[i].second);
        EXPECT_NEAR(file.chapters[i].first, chapters[i].first * tick_s, 0.001) << chapters[i].second;
    }
    // In step at the start, in the middle and at the end, and as long.
    expect_sound_matches(file.audio, sound, 0.0, 5.0, 0.99);
    expect_sound_matches(file.audio, sound, 75.0, 80.0, 0.99);
    expect_sound_matches(file.audio, sound, (frames - 1) * tick_s - 5.0, (frames - 1) * tick_s, 0.99);
    EXPECT_NEAR(file.audio_end_s, frames * tick_s, tick_s);
}

}  // namespace
