// The video file backend, fed with a synthetic show: frames of half-block
// pixels whose colours move on every tick, with the tick number written in
// the bottom row, and a chirp that starts at a known tick. Every file is read
// back through FFmpeg's own demuxers and decoders, and once through ffprobe.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/output_file.h"
#include "platform/host/video/encoder.h"
#include "platform/pc/vga_palette.h"
#include "scratch_folder.h"
#include "test_paths.h"
#include "video_file.h"

namespace {

using namespace intro::host;
using namespace intro::testing;
namespace fs = std::filesystem;

constexpr double tick_s = video_tick_s;
constexpr double chip_sample_s = 24.0 * 88 / 105e6;
constexpr std::uint64_t clip_ticks = 600;
constexpr std::uint64_t music_start_tick = 50;
constexpr std::uint64_t second_chapter_tick = 400;
constexpr int rows = 50;  // of half-block pixels

// ---- The synthetic show.

// Rows 0-48: colours that differ from every neighbour and shift each tick;
// row 49: the tick number in binary, white for 1, from column 0 up.
std::uint8_t block_colour(int x, int y, std::uint64_t tick) {
    if (y == rows - 1) return x < 16 && (tick >> x & 1) ? 15 : 0;
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(x * 3 + y * 5) + tick) & 15);
}

// The renderer's 720x400 form: cells of 9x16 pixels, the upper half-block
// pixel on lines 0-6 of its cell, the lower on lines 7-15.
std::vector<std::uint8_t> source_frame(std::uint64_t tick) {
    std::vector<std::uint8_t> indices(video_source_width * video_source_height);
    for (int y = 0; y < video_source_height; ++y) {
        std::uint8_t* row = indices.data() + y * video_source_width;
        for (int x = 0; x < video_source_width; ++x) row[x] = block_colour(x / 9, y / 16 * 2 + (y % 16 >= 7), tick);
    }
    return indices;
}

// Rows of a text row in the file, and how many of them show the upper
// half-block pixel: 24 and 10 at scale 1, 48 and 22 at scale 2 (the even
// rows nearest 7/16 of the way down).
int text_row_rows(int scale) { return 24 * scale; }
int upper_rows(int scale) { return scale == 1 ? 10 : 22; }

// What the file must show for it: each cell 10x24 per unit of scale, as RGB.
std::vector<Rgb> expected_picture(std::uint64_t tick, int scale) {
    const int width = video_base_width * scale, height = video_base_height * scale;
    std::vector<Rgb> picture(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        const int block_y = y / text_row_rows(scale) * 2 + (y % text_row_rows(scale) >= upper_rows(scale));
        Rgb* row = picture.data() + y * width;
        for (int x = 0; x < width; ++x) row[x] = vga_palette[block_colour(x / (10 * scale), block_y, tick)];
    }
    return picture;
}

// A linear chirp from 200 Hz to 4 kHz over the clip, half of full scale.
constexpr double chirp_sweep_s = 8.0;
double chirp(double t) {
    if (t < 0) return 0;
    const double f0 = 200, f1 = 4000;
    return 0.5 * std::sin(2 * M_PI * (f0 * t + (f1 - f0) * t * t / (2 * chirp_sweep_s)));
}

std::uint64_t first_sample_of_tick(std::uint64_t tick) { return (tick * 16384 + 23) / 24; }

struct ClipOptions {
    VideoFrameRate frame_rate = show_frame_rate;
    int scale = 1;
    std::uint64_t start_tick = 0;
    std::uint64_t skipped_from = 0, skipped_to = 0;  // ticks [from, to) not pushed
};

// Pushes the clip the way the headless run does: a frame per tick, then the
// chip samples up to the next tick, the music from music_start_tick on and
// 10 ticks past the picture's end (the song's tail, which the file cuts).
// False at the first call that fails.
bool push_clip(VideoEncoder& encoder, const ClipOptions& options) {
    const double music_start_s = static_cast<double>(first_sample_of_tick(music_start_tick)) * chip_sample_s;
    for (std::uint64_t tick = options.start_tick; tick < options.start_tick + clip_ticks + 10; ++tick) {
        const bool skipped = tick >= options.skipped_from && tick < options.skipped_to;
        if (tick < options.start_tick + clip_ticks && !skipped && !encoder.push_frame(tick, source_frame(tick).data()))
            return false;
        if (tick < music_start_tick) continue;
        const std::uint64_t first = first_sample_of_tick(tick), end = first_sample_of_tick(tick + 1);
        std::vector<std::int16_t> samples(end - first);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(
                std::lround(32767 * chirp(static_cast<double>(first + i) * chip_sample_s - music_start_s)));
        if (!encoder.push_audio(first, samples.data(), samples.size())) return false;
    }
    return encoder.finish();
}

// The clip into a file at `path`, committed as the program commits its
// outputs: empty, or the one line that says why the file is not there.
std::string encode_clip(const std::string& path, const ClipOptions& options = {}) {
    OutputFile file;
    std::string complaint;
    if (!file.create("--video", path, complaint)) return complaint;
    VideoSettings settings;
    settings.frame_rate = options.frame_rate;
    settings.scale = options.scale;
    settings.start_tick = options.start_tick;
    // Out of order: the file has them in time order.
    settings.chapters = {{options.start_tick + second_chapter_tick, "Second"}, {options.start_tick, "First"}};
    settings.end_tick = options.start_tick + clip_ticks;
    if (auto encoder = VideoEncoder::open(file, settings)) push_clip(*encoder, options);
    return file.commit(complaint) ? std::string{} : complaint;
}

// The frames of `ticks` (0, 1, ...), as palette indices or as pixels, into a
// file at `path` with the settings given; empty when it was committed.
std::string encode_ticks(const std::string& path, std::uint64_t ticks, const VideoSettings& settings,
                         bool as_pixels = false) {
    OutputFile file;
    std::string complaint;
    if (!file.create("--video", path, complaint)) return complaint;
    if (auto encoder = VideoEncoder::open(file, settings)) {
        bool pushed = true;
        for (std::uint64_t tick = 0; tick < ticks && pushed; ++tick) {
            const std::vector<std::uint8_t> indices = source_frame(tick);
            if (!as_pixels) {
                pushed = encoder->push_frame(tick, indices.data());
                continue;
            }
            std::vector<std::uint32_t> pixels(indices.size());
            for (std::size_t i = 0; i < indices.size(); ++i) {
                const Rgb& colour = vga_palette[indices[i]];
                pixels[i] = std::uint32_t{colour.red} << 16 | std::uint32_t{colour.green} << 8 | colour.blue;
            }
            pushed = encoder->push_frame(tick, pixels.data());
        }
        if (pushed) encoder->finish();
    }
    return file.commit(complaint) ? std::string{} : complaint;
}

// ---- Reading a file back.

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The tick written in the bottom row of a decoded picture.
std::uint64_t tick_marker(const std::vector<Rgb>& picture, int scale) {
    const int width = video_base_width * scale;
    std::uint64_t tick = 0;
    const int y = (rows / 2 - 1) * text_row_rows(scale) + (upper_rows(scale) + text_row_rows(scale)) / 2;
    for (int bit = 0; bit < 16; ++bit) {
        const Rgb& pixel = picture[static_cast<std::size_t>(y * width + bit * 10 * scale + 5 * scale)];
        if (pixel.red + pixel.green + pixel.blue > 3 * 128) tick |= std::uint64_t{1} << bit;
    }
    return tick;
}

// The file read back, with the tick written in each picture.
struct Decoded : DecodedVideo {
    std::vector<std::uint64_t> frame_ticks;
};

Decoded decode(const std::string& path, std::size_t keep_from = 0, std::size_t keep_to = 0) {
    Decoded result;
    static_cast<DecodedVideo&>(result) =
        decode_video(path, keep_from, keep_to, [&result](const std::vector<Rgb>& picture, int width) {
            result.frame_ticks.push_back(tick_marker(picture, width / video_base_width));
        });
    return result;
}

// Lag (in 48 kHz samples) of the best match between the decoded sound and
// the chirp, and their level difference there, over the middle of the music.
struct AudioMatch {
    int lag_samples;
    double level_db;
    double correlation;
};

AudioMatch match_chirp(const std::vector<float>& audio, double music_start_s, double end_s) {
    const auto from = static_cast<std::size_t>((music_start_s + 0.1) * 48000);
    const auto to = static_cast<std::size_t>((end_s - 0.1) * 48000);
    std::vector<double> reference(to - from);
    for (std::size_t m = from; m < to; ++m) reference[m - from] = chirp(static_cast<double>(m) / 48000 - music_start_s);
    AudioMatch best{0, 0, -1};
    for (int lag = -480; lag <= 480; ++lag) {
        double product = 0, decoded_energy = 0, reference_energy = 0;
        for (std::size_t m = from; m < to; ++m) {
            const auto d =
                static_cast<double>(audio.at(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m) + lag)));
            product += d * reference[m - from];
            decoded_energy += d * d;
            reference_energy += reference[m - from] * reference[m - from];
        }
        const double correlation = product / std::sqrt(decoded_energy * reference_energy);
        if (correlation > best.correlation)
            best = {lag, 10 * std::log10(decoded_energy / reference_energy), correlation};
    }
    return best;
}

double rms(const std::vector<float>& audio, double from_s, double to_s) {
    double energy = 0;
    const auto from = static_cast<std::size_t>(from_s * 48000), to = static_cast<std::size_t>(to_s * 48000);
    for (std::size_t m = from; m < to; ++m)
        energy += static_cast<double>(audio.at(m)) * static_cast<double>(audio.at(m));
    return std::sqrt(energy / static_cast<double>(to - from));
}

// The file's sound begins with the chip sample at or after its first tick.
double music_start_s(std::uint64_t start_tick) {
    return static_cast<double>(first_sample_of_tick(music_start_tick) - first_sample_of_tick(start_tick)) *
           chip_sample_s;
}

// The sound of a decoded clip: silent before the music, the chirp in step
// with the picture (within 1 ms) at its level (within 0.5 dB), and ending
// with the picture (within a tick).
void expect_sound_in_step(const Decoded& file, double picture_end_s, double min_correlation,
                          std::uint64_t start_tick = 0) {
    const double start_s = music_start_s(start_tick);
    EXPECT_LT(rms(file.audio, 0.0, start_s - 0.03), 1e-3);
    const AudioMatch match = match_chirp(file.audio, start_s, picture_end_s);
    std::printf("sound lag %d samples, level %+.3f dB, correlation %.4f\n", match.lag_samples, match.level_db,
                match.correlation);
    EXPECT_LT(std::abs(match.lag_samples), 48);
    EXPECT_LT(std::abs(match.level_db), 0.5);
    EXPECT_GT(match.correlation, min_correlation);
    EXPECT_NEAR(file.audio_end_s, picture_end_s, tick_s);
}

// ---- Round trips.

struct FormatCase {
    const char* extension;
    const char* video_codec;
    const char* audio_codec;
    double min_psnr_db;      // of the decoded frame against the scaled input; infinity: exact
    double min_correlation;  // of the decoded sound with the chirp
};

void PrintTo(const FormatCase& format, std::ostream* out) { *out << format.extension; }

class VideoRoundTrip : public ::testing::TestWithParam<FormatCase> {};

TEST_P(VideoRoundTrip, FileHoldsEveryTickAndTheSoundInStep) {
    const FormatCase& format = GetParam();
    const std::string path = intro::testing::temp_path(std::string("clip") + format.extension);
    ASSERT_EQ(encode_clip(path), "");
    const std::size_t probe_frame = 301;
    const Decoded file = decode(path, probe_frame, probe_frame + 1);
    const std::string probed = ffprobe(path,
                                       "-count_frames -select_streams v:0 -show_entries "
                                       "stream=nb_read_frames,display_aspect_ratio:chapter_tags=title");
    const std::vector<std::string> key_frames =
        lines_of(ffprobe(path, "-select_streams v:0 -show_entries frame=key_frame"));
    if (!std::getenv("VIDEO_TEST_KEEP")) fs::remove(path);

    EXPECT_EQ(file.video_codec, format.video_codec);
    EXPECT_EQ(file.audio_codec, format.audio_codec);
    // Every tick one frame, at 105 MHz / (88 x 16384) per second (Matroska rounds
    // times to the millisecond), each showing its own tick.
    ASSERT_EQ(file.frame_times_s.size(), clip_ticks);
    for (std::size_t i = 0; i < clip_ticks; ++i) {
        ASSERT_NEAR(file.frame_times_s[i], static_cast<double>(i) * tick_s, 0.0006) << "frame " << i;
        ASSERT_EQ(file.frame_ticks[i], i) << "frame " << i;
    }
    EXPECT_NEAR(av_q2d(file.frame_rate), 1 / tick_s, 0.01);
    EXPECT_NEAR(file.duration_s, clip_ticks * tick_s, tick_s);
    // 800x600, square pixels: shown at 4:3 by any player.
    EXPECT_EQ(file.width, 800);
    EXPECT_EQ(file.height, 600);
    EXPECT_TRUE(file.sample_aspect.num == file.sample_aspect.den || file.sample_aspect.num == 0);
    EXPECT_NE(probed.find("display_aspect_ratio=4:3"), std::string::npos) << probed;
    EXPECT_NE(probed.find("nb_read_frames=600"), std::string::npos) << probed;
    EXPECT_NE(probed.find("TAG:title=First\nTAG:title=Second\n"), std::string::npos) << probed;
    // The chapters in time order, wherever they were added.
    ASSERT_EQ(file.chapters.size(), 2u);
    EXPECT_EQ(file.chapters[0].second, "First");
    EXPECT_NEAR(file.chapters[0].first, 0.0, 0.001);
    EXPECT_EQ(file.chapters[1].second, "Second");
    EXPECT_NEAR(file.chapters[1].first, second_chapter_tick * tick_s, 0.001);
    // A chapter begins on a key frame, where a player can start.
    ASSERT_EQ(key_frames.size(), clip_ticks);
    EXPECT_EQ(key_frames[0], "key_frame=1");
    EXPECT_EQ(key_frames[second_chapter_tick], "key_frame=1");
    if (std::isinf(format.min_psnr_db)) EXPECT_EQ(key_frames[second_chapter_tick - 1], "key_frame=1");
    else EXPECT_EQ(key_frames[second_chapter_tick - 1], "key_frame=0");

    const std::vector<Rgb> expected = expected_picture(probe_frame, 1);
    const double psnr = psnr_db(file.frames[probe_frame], expected);
    std::printf("%s: frame %zu PSNR %.2f dB\n", format.extension, probe_frame, psnr);
    if (std::isinf(format.min_psnr_db))
        EXPECT_TRUE(same_pixels(file.frames[probe_frame], expected)) << "PSNR " << psnr << " dB";
    else EXPECT_GE(psnr, format.min_psnr_db);

    expect_sound_in_step(file, clip_ticks * tick_s, format.min_correlation);
}

// Thresholds: H.264 at CRF 12 measures 42.9 dB and VP9 at CRF 16 45.9 dB on
// this clip, where every block changes colour on every tick (the show's
// pictures change far less between ticks).
INSTANTIATE_TEST_SUITE_P(
    Formats, VideoRoundTrip,
    ::testing::Values(FormatCase{".mp4", "h264", "aac", 40.0, 0.99}, FormatCase{".webm", "vp9", "opus", 40.0, 0.99},
                      FormatCase{".mkv", "ffv1", "flac", std::numeric_limits<double>::infinity(), 0.999}),
    [](const auto& instance) { return std::string(instance.param.extension + 1); });

TEST(VideoTest, SixtyFramesPerSecondShowTheTickOnScreenAtEachFrame) {
    const std::string path = intro::testing::temp_path("sixty.mkv");
    ASSERT_EQ(encode_clip(path, {.frame_rate = {60}}), "");
    const Decoded file = decode(path);
    fs::remove(path);

    // Frame k at k/60 s shows the tick that began last before then.
    const auto frames = static_cast<std::size_t>(std::ceil(clip_ticks * tick_s * 60));
    ASSERT_EQ(file.frame_ticks.size(), frames);
    EXPECT_NEAR(av_q2d(file.frame_rate), 60.0, 1e-9);
    for (std::size_t k = 0; k < frames; ++k) {
        ASSERT_NEAR(file.frame_times_s[k], static_cast<double>(k) / 60, 0.0006) << "frame " << k;
        ASSERT_EQ(file.frame_ticks[k], static_cast<std::uint64_t>(static_cast<double>(k) / 60 / tick_s))
            << "frame " << k;
    }
    expect_sound_in_step(file, static_cast<double>(frames) / 60, 0.999);
}

TEST(VideoTest, LeftOutTicksRepeatThePictureBeforeAndTheFileStartsAtTheStartTick) {
    const std::string path = intro::testing::temp_path("gaps.mkv");
    constexpr std::uint64_t start = 7;
    ASSERT_EQ(encode_clip(path, {.start_tick = start, .skipped_from = 100, .skipped_to = 104}), "");
    const Decoded file = decode(path);
    fs::remove(path);

    ASSERT_EQ(file.frame_ticks.size(), clip_ticks);
    for (std::size_t i = 0; i < clip_ticks; ++i) {
        const std::uint64_t tick = start + i;
        ASSERT_EQ(file.frame_ticks[i], tick >= 100 && tick < 104 ? 99 : tick) << "frame " << i;
    }
    ASSERT_EQ(file.chapters.size(), 2u);
    EXPECT_NEAR(file.chapters[1].first, second_chapter_tick * tick_s, 0.001);
    // The music keeps its own tick: it sounds 7 ticks earlier in this file.
    expect_sound_in_step(file, clip_ticks * tick_s, 0.999, start);
}

TEST(VideoTest, FirstFrameAfterTheStartTickFollowsBlack) {
    const std::string path = intro::testing::temp_path("late.mkv");
    std::string complaint;
    {
        OutputFile output;
        ASSERT_TRUE(output.create("--video", path, complaint)) << complaint;
        auto encoder = VideoEncoder::open(output);
        ASSERT_TRUE(encoder);
        ASSERT_TRUE(encoder->push_frame(3, source_frame(3).data()));
        EXPECT_EQ(encoder->ticks_pushed(), 4u);
        ASSERT_TRUE(encoder->finish());
        ASSERT_TRUE(output.commit(complaint)) << complaint;
    }
    const Decoded file = decode(path, 0, 4);
    fs::remove(path);

    ASSERT_EQ(file.frames.size(), 4u);
    const std::vector<Rgb> black(800 * 600, Rgb{0, 0, 0});
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(same_pixels(file.frames[i], black)) << "frame " << i;
    EXPECT_TRUE(same_pixels(file.frames[3], expected_picture(3, 1)));
}

// The progress line's count: the frames the encoders have taken, never more
// than were pushed, and every frame of the file once they are done (VP9's
// segments still hold many when the last one is pushed).
TEST(VideoTest, EncodedFramesCountToTheFilesLastFrame) {
    for (const char* name : {"counted.mp4", "counted.webm"}) {
        const std::string path = intro::testing::temp_path(name);
        OutputFile file;
        std::string complaint;
        ASSERT_TRUE(file.create("--video", path, complaint)) << complaint;
        VideoSettings settings;
        settings.end_tick = clip_ticks;
        auto encoder = VideoEncoder::open(file, settings);
        ASSERT_TRUE(encoder) << name;
        for (std::uint64_t tick = 0; tick < clip_ticks; ++tick) {
            ASSERT_TRUE(encoder->push_frame(tick, source_frame(tick).data())) << name;
            EXPECT_LE(encoder->frames_encoded(), tick + 1) << name;
        }
        ASSERT_TRUE(encoder->finish()) << name;
        EXPECT_EQ(encoder->frames_encoded(), clip_ticks) << name;
        encoder.reset();
        ASSERT_TRUE(file.commit(complaint)) << complaint;
        fs::remove(path);
    }
}

TEST(VideoTest, PixelFramesAndTheDoubleSizeKeepTheBlocksWhole) {
    const std::string path = intro::testing::temp_path("pixels.mkv");
    ASSERT_EQ(encode_ticks(path, 3, {.scale = 2}, true), "");
    const Decoded file = decode(path, 2, 3);
    fs::remove(path);

    EXPECT_EQ(file.width, 1600);
    EXPECT_EQ(file.height, 1200);
    ASSERT_EQ(file.frames.size(), 3u);
    EXPECT_TRUE(same_pixels(file.frames[2], expected_picture(2, 2)));
}

TEST(VideoTest, DoubleSizeH264KeepsItsQuality) {
    const std::string path = intro::testing::temp_path("double.mp4");
    ASSERT_EQ(encode_ticks(path, 40, {.scale = 2}), "");
    const Decoded file = decode(path, 30, 31);
    const std::string probed = ffprobe(path, "-select_streams v:0 -show_entries stream=display_aspect_ratio");
    fs::remove(path);

    EXPECT_EQ(file.width, 1600);
    EXPECT_EQ(file.height, 1200);
    EXPECT_NE(probed.find("display_aspect_ratio=4:3"), std::string::npos) << probed;
    ASSERT_EQ(file.frames.size(), 40u);
    const double psnr = psnr_db(file.frames[30], expected_picture(30, 2));
    std::printf("1600x1200 .mp4: frame 30 PSNR %.2f dB\n", psnr);
    EXPECT_GE(psnr, 40.0);
}

// ---- Faults: one line naming the path, and no file left behind.

// A scratch folder with a folder named like a video and a plain file.
class VideoFaultTest : public ScratchFolderTest {
protected:
    VideoFaultTest() : ScratchFolderTest("video_faults") {}
    void SetUp() override {
        ScratchFolderTest::SetUp();
        fs::create_directories(scratch + "/folder.mp4");
        std::FILE* file = std::fopen((scratch + "/file").c_str(), "w");
        ASSERT_TRUE(file);
        std::fclose(file);
    }
    std::vector<std::string> scratch_contents() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    const std::vector<std::string> fixtures{"file", "folder.mp4"};
};

// The format is the encoder's to check, before any work; the folder is the
// file's, as it is created. Either way one line naming the path.
TEST_F(VideoFaultTest, BadPathsAreRefusedUpFront) {
    const struct {
        std::string path;
        std::string format_says;  // empty: the format is fine
        std::string create_says;  // empty: the file can be created
    } cases[] = {
        {scratch + "/clip.avi", "unknown video format", ""},
        {scratch + "/clip", "unknown video format", ""},
        {scratch + "/missing/clip.mp4", "", "No such file or directory"},
        {scratch + "/folder.mp4", "", "Is a directory"},
        {scratch + "/file/clip.mkv", "", "Not a directory"},
    };
    for (const auto& c : cases) {
        const std::string checked = check_video_path(c.path);
        if (c.format_says.empty()) {
            EXPECT_EQ(checked, "") << c.path;
        } else {
            EXPECT_EQ(checked.rfind(c.path + ": ", 0), 0u) << checked;
            EXPECT_NE(checked.find(c.format_says), std::string::npos) << checked;
            EXPECT_EQ(checked.find('\n'), std::string::npos) << checked;
        }
        OutputFile file;
        std::string complaint;
        const bool created = file.create("--video", c.path, complaint);
        EXPECT_EQ(created, c.create_says.empty()) << c.path;
        if (!created) {
            EXPECT_EQ(complaint, "--video: cannot create '" + c.path + "': " + c.create_says);
            continue;
        }
        // An encoder given a file of no known format fails it with the
        // check's own words.
        EXPECT_EQ(VideoEncoder::open(file), nullptr);
        EXPECT_FALSE(file.commit(complaint));
        EXPECT_EQ(complaint, "--video: cannot write '" + c.path + "': " + checked.substr(c.path.size() + 2));
    }
    EXPECT_EQ(scratch_contents(), fixtures);
    EXPECT_EQ(check_video_path(scratch + "/Show.MKV"), "");
    EXPECT_EQ(scratch_contents(), fixtures);
}

TEST_F(VideoFaultTest, FramesAndSoundThatGoBackFailTheFileAndLeaveNothing) {
    const std::vector<std::uint8_t> frame = source_frame(0);
    const std::vector<std::int16_t> samples(100);
    std::string complaint;
    OutputFile pictures_file;
    ASSERT_TRUE(pictures_file.create("--video", scratch + "/back.mp4", complaint)) << complaint;
    auto pictures = VideoEncoder::open(pictures_file);
    ASSERT_TRUE(pictures);
    ASSERT_TRUE(pictures->push_frame(5, frame.data()));
    EXPECT_FALSE(pictures->push_frame(4, frame.data()));
    EXPECT_FALSE(pictures->finish());
    EXPECT_FALSE(pictures_file.commit(complaint));
    EXPECT_EQ(complaint, "--video: cannot write '" + scratch + "/back.mp4': the frame of tick 4 came after tick 5");
    EXPECT_EQ(scratch_contents(), fixtures);

    OutputFile sound_file;
    ASSERT_TRUE(sound_file.create("--video", scratch + "/back.webm", complaint)) << complaint;
    auto sound = VideoEncoder::open(sound_file);
    ASSERT_TRUE(sound);
    ASSERT_TRUE(sound->push_audio(1000, samples.data(), samples.size()));
    EXPECT_FALSE(sound->push_audio(1050, samples.data(), samples.size()));
    // The run's outputs see it at once, and the show ends.
    EXPECT_TRUE(an_output_failed());
    EXPECT_FALSE(sound_file.commit(complaint));
    EXPECT_EQ(complaint,
              "--video: cannot write '" + scratch + "/back.webm': sound for chip sample 1050 came after sample 1099");
    EXPECT_EQ(scratch_contents(), fixtures);
}

// A run cut short: the encoder is dropped half way, and its file can no
// longer be taken for a whole one.
TEST_F(VideoFaultTest, AnEncoderLeftUnfinishedFailsItsFile) {
    std::string complaint;
    OutputFile file;
    ASSERT_TRUE(file.create("--video", scratch + "/esc.mkv", complaint)) << complaint;
    auto encoder = VideoEncoder::open(file);
    ASSERT_TRUE(encoder);
    for (std::uint64_t tick = 0; tick < 20; ++tick) ASSERT_TRUE(encoder->push_frame(tick, source_frame(tick).data()));
    const std::vector<std::string> while_written = scratch_contents();
    ASSERT_EQ(while_written.size(), 3u);
    EXPECT_TRUE(while_written[0].starts_with(".esc.mkv.")) << while_written[0];
    encoder.reset();
    EXPECT_FALSE(file.commit(complaint));
    EXPECT_EQ(complaint, "--video: cannot write '" + scratch + "/esc.mkv': the encoder was stopped before the end");
    EXPECT_EQ(scratch_contents(), fixtures);
}

// A pipe cannot be gone back in: Matroska streams into it as it goes, and
// MP4 as fragments behind its index, with their chapters.
TEST_F(VideoFaultTest, EveryFormatStreamsIntoAPipe) {
    for (const char* name : {"pipe.mkv", "pipe.mp4", "pipe.webm"}) {
        const std::string pipe = scratch + "/" + name;
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        std::string streamed;
        std::thread reader([&] {
            std::ifstream in(pipe, std::ios::binary);
            streamed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        });
        std::string complaint;
        {
            OutputFile file;
            ASSERT_TRUE(file.create("--video", pipe, complaint)) << complaint;
            EXPECT_FALSE(file.seekable());
            VideoSettings settings;
            settings.chapters = {{0, "First"}, {20, "Second"}};
            settings.end_tick = 30;
            if (auto encoder = VideoEncoder::open(file, settings)) {
                for (std::uint64_t tick = 0; tick < 30; ++tick) encoder->push_frame(tick, source_frame(tick).data());
                encoder->finish();
            }
            if (file.commit(complaint)) complaint.clear();
        }
        reader.join();
        fs::remove(pipe);
        EXPECT_EQ(complaint, "") << name;
        const std::string copy = scratch + "/streamed" + fs::path(name).extension().string();
        std::ofstream(copy, std::ios::binary) << streamed;
        const Decoded file = decode(copy, 29, 30);
        fs::remove(copy);
        ASSERT_EQ(file.frame_ticks.size(), 30u) << name;
        for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(file.frame_ticks[i], i) << name;
        ASSERT_EQ(file.chapters.size(), 2u) << name;
        EXPECT_EQ(file.chapters[1].second, "Second");
        EXPECT_NEAR(file.chapters[1].first, 20 * tick_s, 0.001) << name;
        EXPECT_GE(psnr_db(file.frames[29], expected_picture(29, 1)),
                  std::string(name) == "pipe.mkv" ? std::numeric_limits<double>::infinity() : 40.0)
            << name;
    }
    EXPECT_EQ(scratch_contents(), fixtures);
}

// Exits 0 when the clip fails with a message, which goes to stderr.
[[noreturn]] void encode_under_size_limit(const std::string& path) {
    const rlimit limit{256 * 1024, 256 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string error = encode_clip(path);
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(error.empty() ? 1 : 0);
}

// A write that fails half-way: past the size limit the kernel refuses, in
// a child process so that the limit stays there. The child is forked at the
// check (no encoding threads run then), so it writes into this scratch
// folder.
TEST_F(VideoFaultTest, AWriteFaultMidWayIsReportedAndLeavesNothing) {
    for (const char* extension : {".mp4", ".webm", ".mkv"}) {
        const std::string path = scratch + "/limited" + extension;
        EXPECT_EXIT(encode_under_size_limit(path), ::testing::ExitedWithCode(0),
                    "--video: cannot write '.*/limited\\" + std::string(extension) + "': File too large");
        EXPECT_EQ(scratch_contents(), fixtures) << extension;
    }
}

// A full disk: a tiny tmpfs, mounted in a mount namespace of this process
// alone. Where mounting is not allowed the test is skipped; the size-limit
// test above covers the same path.
TEST_F(VideoFaultTest, AFullDiskIsReportedAndLeavesNothing) {
    const std::string disk = scratch + "/disk";
    fs::create_directory(disk);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    struct Unmount {
        explicit Unmount(const std::string& path) : at(path) {}
        Unmount(const Unmount&) = delete;
        Unmount& operator=(const Unmount&) = delete;
        ~Unmount() { ::umount(at.c_str()); }
        const std::string& at;
    } unmount{disk};
    for (const char* extension : {".mp4", ".webm", ".mkv"}) {
        const std::string path = disk + "/full" + extension;
        ASSERT_EQ(check_video_path(path), "");
        EXPECT_EQ(encode_clip(path), "--video: cannot write '" + path + "': No space left on device");
        EXPECT_TRUE(fs::is_empty(disk)) << extension;
    }
}

}  // namespace
