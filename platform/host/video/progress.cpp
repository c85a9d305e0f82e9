#include "platform/host/video/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace intro::host {

namespace {

// A terminal line is redrawn at most this often: a redraw per frame would
// cost more than the frame.
constexpr double terminal_redraw_s = 0.25;
// A log gets a line this often.
constexpr double plain_line_s = 5.0;
// A terminal whose width cannot be told.
constexpr int default_columns = 80;
// A bar only where it can be this long.
constexpr int bar_min = 10;

// Whole seconds: a time left rounds up, a time taken to the nearest.
std::string minutes_seconds(double seconds, bool round_up) {
    const double kept = std::max(seconds, 0.0);
    const auto whole = static_cast<long long>(round_up ? std::ceil(kept) : std::round(kept));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

// The line's pieces, each of which a narrow terminal can do without.
struct Pieces {
    std::string percent;  // " 42%"
    std::string frames;   // "4830/11500 frames"
    std::string speed;    // "6.1x real time", or "6.1x"
    std::string speed_short;
    std::string time;  // "0:09 left", "took 0:22", "stopped after 0:09"
};

Pieces pieces(std::uint64_t frames_done, std::uint64_t frames_total, double elapsed_s, double frame_s, bool ended) {
    Pieces p;
    const std::uint64_t percent = frames_total ? std::min<std::uint64_t>(frames_done * 100 / frames_total, 100) : 100;
    char text[64];
    std::snprintf(text, sizeof text, "%3llu%%", static_cast<unsigned long long>(percent));
    p.percent = text;
    std::snprintf(text, sizeof text, "%llu/%llu frames", static_cast<unsigned long long>(frames_done),
                  static_cast<unsigned long long>(frames_total));
    p.frames = text;
    const bool measured = frames_done > 0 && elapsed_s > 0;
    if (measured) std::snprintf(text, sizeof text, "%.1fx", static_cast<double>(frames_done) * frame_s / elapsed_s);
    else std::snprintf(text, sizeof text, "--x");
    p.speed_short = text;
    p.speed = p.speed_short + " real time";
    if (frames_done >= frames_total && (measured || ended)) p.time = "took " + minutes_seconds(elapsed_s, false);
    else if (ended) p.time = "stopped after " + minutes_seconds(elapsed_s, false);
    else if (measured)
        p.time =
            minutes_seconds(
                elapsed_s * static_cast<double>(frames_total - frames_done) / static_cast<double>(frames_done), true) +
            " left";
    else p.time = "--:-- left";
    return p;
}

int terminal_columns(std::FILE* out) {
    winsize size{};
    if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return default_columns;
}

void write_line(ProgressReport& report, const std::string& line, bool last) {
    if (report.stopped) return;
    if (report.terminal) std::fprintf(report.out, "\r%s\x1b[K%s", line.c_str(), last ? "\n" : "");
    else std::fprintf(report.out, "%s\n", line.c_str());
    if (std::fflush(report.out) != 0 || std::ferror(report.out)) report.stopped = true;
}

std::string report_line(const ProgressReport& report, std::uint64_t frames_done, std::uint64_t frames_total,
                        double elapsed_s, bool ended) {
    if (!report.terminal) return format_progress(frames_done, frames_total, elapsed_s, report.frame_s, ended);
    // A character short of the width, so that no terminal wraps the line.
    const int columns = report.columns > 0 ? report.columns : terminal_columns(report.out);
    return fit_progress(frames_done, frames_total, elapsed_s, report.frame_s, ended, columns - 1);
}

}  // namespace

std::string format_progress(std::uint64_t frames_done, std::uint64_t frames_total, double elapsed_s, double frame_s,
                            bool ended) {
    const Pieces p = pieces(frames_done, frames_total, elapsed_s, frame_s, ended);
    return "video " + p.percent + "  " + p.frames + "  " + p.speed + "  " + p.time;
}

std::string fit_progress(std::uint64_t frames_done, std::uint64_t frames_total, double elapsed_s, double frame_s,
                         bool ended, int columns) {
    const Pieces p = pieces(frames_done, frames_total, elapsed_s, frame_s, ended);
    // From the fullest form to the barest; the first that fits.
    const std::string forms[] = {
        "video " + p.percent + "  " + p.frames + "  " + p.speed + "  " + p.time,
        "video " + p.percent + "  " + p.frames + "  " + p.speed_short + "  " + p.time,
        p.percent + "  " + p.speed_short + "  " + p.time,
        p.percent + "  " + p.time,
        p.percent,
    };
    for (const std::string& form : forms) {
        const int room = columns - static_cast<int>(form.size());
        if (room < 0) continue;
        if (&form != &forms[0] || room < bar_min + 3) return form;
        // Room to spare: a bar of how far, between the percentage and the rest.
        const int bar = room - 3;
        const double done =
            frames_total ? static_cast<double>(std::min(frames_done, frames_total)) / static_cast<double>(frames_total)
                         : 1.0;
        const int filled = static_cast<int>(done * bar);
        const std::string head = "video " + p.percent;
        return head + " [" + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(bar - filled), '.') + "]" + form.substr(head.size());
    }
    return p.percent.substr(0, static_cast<std::size_t>(std::max(columns, 0)));
}

void progress_update(ProgressReport& report, std::uint64_t frames_done, std::uint64_t frames_total, double elapsed_s) {
    const double every_s = report.terminal ? terminal_redraw_s : plain_line_s;
    if (report.shown_at_s < 0 ? !report.terminal && elapsed_s < every_s : elapsed_s - report.shown_at_s < every_s)
        return;
    if (frames_done >= frames_total) return;  // the last line is progress_finish's
    report.shown_at_s = elapsed_s;
    write_line(report, report_line(report, frames_done, frames_total, elapsed_s, false), false);
}

void progress_finish(ProgressReport& report, std::uint64_t frames_done, std::uint64_t frames_total, double elapsed_s) {
    write_line(report, report_line(report, frames_done, frames_total, elapsed_s, true), true);
}

}  // namespace intro::host
