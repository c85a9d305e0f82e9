// The progress line of a long render on standard error: how far, how fast
// against the show's own clock, how long still. On a terminal it is one line
// that updates in place; anywhere else a plain line every tenth of the way,
// so that logs stay short.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace intro::host {

// "video  42%  4830/11500 frames  6.1x real time  0:09 left": the speed is
// show time done over wall time spent; time left assumes that speed holds.
// The last line says "took 0:22", or "stopped after 0:09" when the run
// `ended` short of its total (a failed output).
std::string format_progress(std::uint64_t frames_done, std::uint64_t frames_total, double elapsed_s, double frame_s,
                            bool ended = false);

struct ProgressReport {
    std::FILE* out = stderr;
    bool terminal = false;   // e.g. isatty(fileno(out))
    double frame_s = 0;      // show time per frame (one tick: video_tick_s)
    double shown_at_s = -1;  // elapsed time of the last line on a terminal
    std::uint64_t tenths_shown = 0;
    bool stopped = false;  // a line could not be written (its reader went away): no more are
};

// After each frame. Writes only when the line is due. A line that cannot be
// written stops the progress, never the render.
void progress_update(ProgressReport& report, std::uint64_t frames_done, std::uint64_t frames_total, double elapsed_s);
// Once at the end: the last line, and the terminal's line ended. (An
// interrupt ends the program where it is: a terminal's shell starts its own
// line after the one left.)
void progress_finish(ProgressReport& report, std::uint64_t frames_done, std::uint64_t frames_total, double elapsed_s);

}  // namespace intro::host
