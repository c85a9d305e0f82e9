// How a video file is to be made: its rate, size, colours, start, tags and
// chapters. Plain values, for the command line and the encoder alike.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/show_clock.h"
#include "platform/pc/timebase.h"

namespace intro::host {

// Frames a second of the file: `frames` in `seconds` (30 in 1, 30000 in
// 1001), each frame the screen on show at its start, sampled and never
// blended. No frames (the default) is the show's own rate, one frame per
// tick: 105 MHz / (88 x 16384) = 1640625/22528 a second.
struct VideoFrameRate {
    std::uint32_t frames = 0;
    std::uint32_t seconds = 1;
    bool operator==(const VideoFrameRate&) const = default;
};
constexpr VideoFrameRate show_frame_rate{};
// The rates a file may have besides the show's own.
constexpr std::uint32_t video_fps_min = 24;
constexpr std::uint32_t video_fps_max = 120;
// Picture sizes: 800x600 to 3200x2400.
constexpr int video_scale_max = 4;

// Colour resolution of the YUV formats: 4:2:0 (what phones and sites play)
// keeps one colour sample per 2x2 pixels, which every half-block edge lies
// between; 4:4:4 (H.264 High 4:4:4, VP9 profile 1) keeps one per pixel, for
// an archive or an editor, so that the font's 9-pixel cells keep their edges.
enum class VideoChroma { subsampled_420, full_444 };

// What players and file managers show of the file.
struct MediaTags {
    std::string title;
    std::string year;
    std::string comment;
};

// (tick, title): a chapter from that tick to the next one's.
using VideoChapters = std::vector<std::pair<std::uint64_t, std::string>>;

// A line of the show's typed words, in both languages (subtitles.h).
struct SubtitleCue {
    std::uint64_t first_tick;  // of the run: the first frame showing it
    std::uint64_t end_tick;    // the first frame not showing it
    std::string finnish;
    std::string english;
};

// A cue's time in a file: milliseconds from the frame of `start_tick` to
// that of `tick`, rounded to the nearest.
constexpr std::uint64_t cue_ms(std::uint64_t tick, std::uint64_t start_tick) {
    constexpr std::uint64_t ns_per_ms = ns_per_second / ms_per_second;
    return divide_exactly(ticks_to_ns(tick - start_tick, show_tick.timer_clocks, Rounding::nearest), ns_per_ms,
                          Rounding::nearest);
}

struct VideoSettings {
    std::string container{};  // "mp4", "webm", "mkv"; empty: as the file's name ends
    VideoFrameRate frame_rate = show_frame_rate;
    int scale = 1;  // 1 to video_scale_max: 800x600 times that
    VideoChroma chroma = VideoChroma::subsampled_420;
    std::uint64_t start_tick = 0;  // the tick of the first frame: time 0 of the file
    MediaTags tags{};
    // Chapters known before the first frame (the rehearsal's): each begins
    // on a key frame, and a file streamed into a pipe can still hold them.
    // With chapters, the tick after the last frame: where the last one ends.
    VideoChapters chapters{};
    std::uint64_t end_tick = 0;
    // The typed words: an MP4 and a Matroska file carry them in both
    // languages, a WebM in English; none is on unless the viewer asks.
    std::vector<SubtitleCue> subtitles{};
};

// One frame of a file at `rate`, as the timebase counts events.
EventLength frame_length(VideoFrameRate rate);

}  // namespace intro::host
