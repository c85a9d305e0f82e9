// The headless run as a video file: one frame per tick from the VGA
// renderer, the chip's own samples (the very ones the WAV file holds), a
// chapter at each scene's first frame (found by the rehearsal), and the
// progress line on stderr.
//
//   1. check_video_path (encoder.h) before any work, and the OutputFile
//      created with the run's others;
//   2. attach_fm_ports, then start_show_video;
//   3. HeadlessSetup::frame_done = show_video_frame; run the show;
//   4. finish_show_video, then commit the file (or discard it when another
//      output cut the run short).
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/host/output_file.h"
#include "platform/host/rehearsal.h"
#include "platform/host/video/encoder.h"

namespace intro::host {

struct ShowVideoSetup {
    OutputFile* file = nullptr;  // created; outlives the video
    VideoSettings settings;
    std::uint64_t last_tick = 0;        // of the run's last frame: what the progress line counts to
    std::FILE* progress = nullptr;      // nullptr: no progress line
    bool progress_on_terminal = false;  // one line redrawn in place
};

// A chapter at each scene's first frame in the rehearsed run, named as
// scene_chapter_titles (show_clock.h) names them.
VideoChapters show_chapters(const Rehearsal& rehearsal);

// Opens the encoders on the file and adds the video's sound to the FM ports
// (attached first). False when that fails, with the file failed.
bool start_show_video(const ShowVideoSetup& setup);
// The headless run's frame_done: the page as a frame, the sound up to this
// tick, the progress line.
void show_video_frame(std::uint64_t tick);
// --audio: the music alone into `file` (created), from the chip sample of
// `start_tick` on, with `tags`. Adds its sink to the FM ports (attached
// first). False when the encoder would not open, with the file failed.
bool start_show_sound_file(OutputFile& file, std::uint64_t start_tick, const MediaTags& tags);
// The sound up to the current tick, as the WAV has it, and the file
// completed, ready to commit. Nothing when none was started.
void finish_show_sound_file();

// The sound to the picture's end and the file completed, ready to commit,
// and the progress line's last state. A fault on the way has failed the
// file. Nothing when no video was started.
void finish_show_video();

}  // namespace intro::host
