// The show as one video file with picture and sound: `.mp4` (H.264 + AAC),
// `.webm` (VP9 + Opus) or `.mkv` (lossless FFV1 + FLAC), encoded by FFmpeg's
// libraries in FFmpeg's own threads, fed from plain arrays on the virtual
// clock, so it runs as fast as the encoders go and needs no display.
//
// How the headless run drives it:
//
//   1. Before any work: `check_video_path(path)`, which loads FFmpeg
//      (ffmpeg_library.h). A non-empty result is one line for standard
//      error (it names the path); print it and exit 2.
//      Then the file is created with the run's other outputs
//      (output_file.h), which checks its folder.
//   2. `auto video = VideoEncoder::open(file);` nullptr: the file has failed
//      and says why when committed; exit 1. (`.frame_rate =
//      VideoFrameRate::fps_60` and `.scale = 2` are the settings;
//      `.start_tick` if the first frame is not tick 0.)
//   3. Once per tick t, after the pass of that tick has drawn its frame:
//      `video->push_frame(t, indices)` with the renderer's 720x400 palette
//      indices (render_vga_indices), or `push_frame(t, pixels)` with its
//      0x00RRGGBB pixels. Ticks rise; a tick left out repeats the frame
//      before it, so the file keeps a constant rate.
//   4. Whenever the audio path has rendered chip samples:
//      `video->push_audio(n, samples, count)`, n being the chip sample index
//      of samples[0] as the audio path counts it (timer clock / 24, so tick
//      t starts at chip sample t * 16384 / 24). Blocks follow each other; a
//      gap is silence, so before the music starts push nothing: its first
//      sample sounds at its own tick. At the end, the sound up to
//      `video->picture_end_chip_sample()`.
//   5. When a scene starts: `video->add_chapter(tick, title)` (any time
//      before finish; they are sorted).
//   6. After each frame, the progress line (progress.h):
//      `progress_update(report, video->ticks_pushed(), show_ticks, elapsed_s)`
//      with `ProgressReport{.out = stderr, .terminal = isatty(2) != 0,
//      .frame_s = video_tick_s}`, and `progress_finish` at the end.
//   7. At the end: `video->finish()`, then commit the file, which renames it
//      into place. A call that returns false has failed the file with the
//      reason, and the encoder is done with. Destroying an encoder that was
//      not finished (a fault, a run cut short) fails the file too, so that
//      it is never taken for a whole one.
//
// Every push copies its data and returns: the caller's buffers are free
// again at once. Three threads of this module draw (scale and convert),
// encode the picture and encode the sound, and the encoders run threads of
// their own; a push waits only when the encoders are several frames behind.
// Calls come from one thread, the show's. The muxer writes into the
// OutputFile from the encoding threads, one at a time, so a write that fails
// turns an_output_failed() true at once and the show ends; the encoder's own
// faults fail the file on the show's thread once those threads have stopped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/audio/opl_chip.h"
#include "platform/host/output_file.h"
#include "platform/host/show_clock.h"
#include "platform/pc/timebase.h"

namespace intro::host {

// One tick, and one frame at the show's own rate (show_tick), 13.73 ms, in
// seconds for the progress line.
constexpr double video_tick_s =
    static_cast<double>(ticks_to_ns(1'000'000, show_tick.timer_clocks, Rounding::nearest)) / 1e15;
// The renderer's frame: 80x25 cells of 9x16 pixels. The font's half blocks
// meet at line 7 of a cell: 0xDF covers lines 0-6, 0xDC lines 7-15.
constexpr int video_source_width = 720;
constexpr int video_source_height = 400;
constexpr int video_text_row_lines = 16;
constexpr int video_half_block_line = 7;
// The stored picture at scale 1: square pixels, 4:3, each cell 10x24 with
// its upper half block in the first 10 rows (at scale 2, 20x48 and 22), so
// every edge between two half-block pixels falls on an even row and column,
// where 4:2:0 chroma keeps both colours apart. Square pixels rather than
// 720x400 with a sample aspect ratio: sharing sites and some players ignore
// that ratio and would show 9:5, and with 9-pixel cells every other cell
// edge would split a chroma pair.
constexpr int video_base_width = 800;
constexpr int video_base_height = 600;
// The sound in the file.
constexpr std::uint32_t video_audio_rate_hz = 48000;

enum class VideoFrameRate {
    show,    // one frame per tick: 105 MHz / (88 x 16384) = 1640625/22528 per second
    fps_60,  // 60 frames per second, each showing the tick on screen at its time
};

struct VideoSettings {
    VideoFrameRate frame_rate = VideoFrameRate::show;
    int scale = 1;                 // 1: 800x600, 2: 1600x1200 (for sites that rank by height)
    std::uint64_t start_tick = 0;  // the tick of the first frame: time 0 of the file
};

// Frames of a file at `rate` that show the first `ticks` ticks.
std::uint64_t video_frames_for_ticks(VideoFrameRate rate, std::uint64_t ticks);

// Empty when `path` ends in .mp4, .mkv or .webm and this build has that
// format's encoders; else one line that says why, naming the path (and the
// library, when FFmpeg cannot be loaded: this is where it first is). Its
// folder is the OutputFile's to check.
std::string check_video_path(const std::string& path);

class VideoEncoder {
public:
    // Opens the encoders and writes the header into `file` (created; its
    // path's ending chooses the format), which must outlive the encoder.
    // nullptr when that fails, with the file failed.
    static std::unique_ptr<VideoEncoder> open(OutputFile& file, const VideoSettings& settings = {});
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // One 720x400 frame for `tick`: palette indices 0-15 of the VGA's text
    // colours, or pixels 0x00RRGGBB, row by row.
    bool push_frame(std::uint64_t tick, const std::uint8_t* palette_indices);
    bool push_frame(std::uint64_t tick, const std::uint32_t* pixels);
    // Mono chip samples; `first_sample` as in step 4 above. Samples before
    // the file's start are dropped; a block must not reach back before the
    // end of the one pushed before it.
    bool push_audio(std::uint64_t first_sample, const std::int16_t* samples, std::size_t count);
    // A chapter from `tick` to the next one (or the end).
    void add_chapter(std::uint64_t tick, const std::string& title);
    // Drains the encoders, pads or trims the sound to the picture's end, and
    // writes the chapters and the index; the caller then commits the file.
    bool finish();

    // Ticks pushed so far (left-out ones included), counted from the start
    // tick; the encoders are at most a few frames behind.
    std::uint64_t ticks_pushed() const;
    // The chip sample at which the frames pushed so far end: the sound the
    // file takes reaches that far, and a shorter one is padded with silence.
    std::uint64_t picture_end_chip_sample() const;

    struct State;

private:
    explicit VideoEncoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace intro::host
