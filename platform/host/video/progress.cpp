/*
 * Turns frame counts and elapsed seconds into a line of text and decides when to write it.
 * progress_update holds lines back by time on a terminal and by tenths elsewhere, while
 * progress_finish skips both tests. The caller's ProgressReport carries what was last shown from
 * call to call.
 */
#include "platform/host/video/progress.h"

#include <algorithm>
#include <cmath>

namespace intro::host {

namespace {

// A terminal line is redrawn at most this often: a redraw per frame would
// cost more than the frame.
constexpr double terminal_redraw_s = 0.25;

// Whole seconds: a time left rounds up, a time taken to the nearest.
std::string minutes_seconds(double seconds, bool round_up) {
    // Below zero counts as 0. 8.2 s gives 0:09 rounded up and 0:08 to the nearest; there is no
    // hours field, so 3700 s reads 61:40.
    const double kept = std::max(seconds, 0.0);
    const auto whole = static_cast<long long>(round_up ? std::ceil(kept) : std::round(kept));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

void write_line(ProgressReport& report, const std::string& line, bool last) {
    if (report.stopped) return;
    if (report.terminal)
        std::fprintf(report.out, "\r%s\x1b[K%s", line.c_str(), last ? "\n" : "");
    else
        std::fprintf(report.out, "%s\n", line.c_str());
    // The flush shows a line that has no newline yet, and makes a failed write known here, before
    // the next line is tried.
    if (std::fflush(report.out) != 0 || std::ferror(report.out)) report.stopped = true;
}

}  // namespace

std::string format_progress(std::uint64_t frames_done, std::uint64_t frames_total, double elapsed_s, double frame_s,
                            bool ended) {
    // Division rounds down, so 11499 of 11500 frames still reads 99%; a total of 0 reads 100%.
    const std::uint64_t percent = frames_total ? std::min<std::uint64_t>(frames_done * 100 / frames_total, 100) : 100;
    char text[160];
    int length =
        std::snprintf(text, sizeof text, "video %3llu%%  %llu/%llu frames", static_cast<unsigned long long>(percent),
                      static_cast<unsigned long long>(frames_done), static_cast<unsigned long long>(frames_total));
    const bool measured = frames_done > 0 && elapsed_s > 0;
    if (measured)
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "  %.1fx real time",
                                static_cast<double>(frames_done) * frame_s / elapsed_s);
    else
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "  --x real time");
    std::string time_text;
    // A measured run that reaches the last branch but one has frames_done below frames_total, so
    // its unsigned subtraction cannot wrap: 100 of 400 frames in 5 s gives 5 * 300 / 100, "0:15
    // left".
    if (frames_done >= frames_total && (measured || ended))
        time_text = "took " + minutes_seconds(elapsed_s, false);
    else if (ended)
        time_text = "stopped after " + minutes_seconds(elapsed_s, false);
    else if (measured)
        time_text = minutes_seconds(elapsed_s * static_cast<double>(frames_total - frames_done) /
                                        static_cast<double>(frames_done),
                                    true) +
                    " left";
    else
        time_text = "--:-- left";
    std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "  %s", time_text.c_str());
    return text;
}

void progress_update(ProgressReport& report, std::uint64_t frames_done, std::uint64_t frames_total, double elapsed_s) {
    if (report.terminal) {
        if (report.shown_at_s >= 0 && elapsed_s - report.shown_at_s < terminal_redraw_s) return;
        report.shown_at_s = elapsed_s;
    } else {
        const std::uint64_t tenths = frames_total ? frames_done * 10 / frames_total : 10;
        // Of 11500 frames, number 1150 is the first to give a line. The tenth tenth is left to
        // progress_finish, so that the end is not written twice.
        if (tenths <= report.tenths_shown || tenths >= 10) return;
        report.tenths_shown = tenths;
    }
    write_line(report, format_progress(frames_done, frames_total, elapsed_s, report.frame_s), false);
}

void progress_finish(ProgressReport& report, std::uint64_t frames_done, std::uint64_t frames_total, double elapsed_s) {
    write_line(report, format_progress(frames_done, frames_total, elapsed_s, report.frame_s, true), true);
}

}  // namespace intro::host
