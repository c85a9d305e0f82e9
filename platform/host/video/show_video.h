// The headless run as a video file: one frame per tick from the VGA
// renderer, the chip's own samples (the very ones the WAV file holds), a
// chapter at each scene's first frame, and the progress line on stderr.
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
#include "platform/host/video/encoder.h"

namespace intro::host {

struct ShowVideoSetup {
    OutputFile* file = nullptr;  // created; outlives the video
    VideoSettings settings;
    std::uint64_t last_tick = 0;        // of the run's last frame: what the progress line counts to
    std::FILE* progress = nullptr;      // nullptr: no progress line
    bool progress_on_terminal = false;  // one line redrawn in place
};

// Opens the encoders on the file and adds the video's sound to the FM ports
// (attached first). False when that fails, with the file failed.
bool start_show_video(const ShowVideoSetup& setup);
// The headless run's frame_done: the page as a frame, the sound up to this
// tick, a chapter when a scene shows its first frame, the progress line.
void show_video_frame(std::uint64_t tick);
// The sound to the picture's end and the file completed, ready to commit,
// and the progress line's last state. A fault on the way has failed the
// file. Nothing when no video was started.
void finish_show_video();

}  // namespace intro::host
