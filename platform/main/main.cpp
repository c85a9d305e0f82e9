// The executable: reads the options, chooses the backend once, runs the show.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/audio/capture.h"
#include "platform/host/audio/chip_samples.h"
#include "platform/host/audio/fm_ports.h"
#include "platform/host/audio/live.h"
#include "platform/host/audio/wav.h"
#include "platform/host/headless.h"
#include "platform/host/output_file.h"
#include "platform/host/rehearsal.h"
#include "platform/host/show_clock.h"
#include "platform/host/show_host.h"
#include "platform/host/standard_streams.h"
#include "platform/host/subtitles.h"
#include "platform/host/terminal/terminal.h"
#include "platform/host/video/show_tags.h"
#include "platform/host/video/show_video.h"
#include "platform/host/video/sound_file.h"
#include "platform/host/wall_clock.h"
#include "platform/host/window/window.h"
#include "platform/main/options.h"
#include "platform/main/run_outputs.h"
#include "platform/main/version_report.h"
#include "platform/pc/machine.h"
#include "program/entry.h"

namespace {

using namespace intro::host;

constexpr int status_refused = 2;  // the command line cannot be followed
constexpr int status_failed = 1;   // an output could not be written or the terminal taken

void complain(const std::string& what) { std::fprintf(stderr, "intro: %s\n", what.c_str()); }

// How a run ended: its exit status and the lines that say why, said by main
// once the terminal or the window is given back.
struct RunEnd {
    int status = 0;
    std::vector<std::string> lines;
};

RunEnd refused(const std::string& line) { return {status_refused, {line}}; }
RunEnd failed(const std::string& line) { return {status_failed, {line}}; }
RunEnd ended_with(std::vector<std::string> problems) {
    return {problems.empty() ? 0 : status_failed, std::move(problems)};
}

// The run played once beforehand (rehearsal.h): its length, its scenes and
// its beats, and the show's typed rows placed on it for the subtitles. False
// with `problem` when the copy could not play it.
bool rehearse_run(const Options& options, Rehearsal& rehearsal, std::vector<SubtitleCue>& cues, std::string& problem) {
    HeadlessSetup run;
    run.sound_answer = options.sound_answer.value_or('0');
    run.stop_after_tick = options.stop_after_tick;
    run.keys = options.keys;
    std::vector<TypedRow> rows;
    std::string why;
    if (!rehearse(run, rehearsal, why) || !typed_rows_of_the_show(rows, why)) {
        problem = "cannot rehearse the run: " + why;
        return false;
    }
    cues = subtitle_cues(rows, rehearsal, options.start_tick);
    return true;
}

void write_subtitles(const Options& options, OutputFile& file, const std::vector<SubtitleCue>& cues) {
    SubtitleFormat format{};
    subtitle_format_for(file.path(), format);
    const std::string text = subtitle_file_text(cues, options.start_tick, format);
    file.write(text.data(), text.size());
}

// --subtitles alone: the file, as --scenes prints its table.
RunEnd write_subtitles_alone(const Options& options) {
    OutputFile file;
    std::string problem;
    if (!file.create("--subtitles", options.subtitles_path, problem)) return refused(problem);
    Rehearsal rehearsal;
    std::vector<SubtitleCue> cues;
    if (!rehearse_run(options, rehearsal, cues, problem)) return failed(problem);
    write_subtitles(options, file, cues);
    if (!file.commit(problem)) return failed(problem);
    return {};
}

// --video: every frame of the rehearsed run, with its sound, its chapters
// and its subtitles, into the file. False, the file failed with the reason,
// when the encoders would not open.
bool start_video_file(const Options& options, OutputFile& file, const Rehearsal& rehearsal,
                      const std::vector<SubtitleCue>& cues, HeadlessSetup& setup) {
    ShowVideoSetup video;
    video.file = &file;
    video.settings.container = options.video_format;
    video.settings.frame_rate = options.video_frame_rate;
    video.settings.scale = options.video_scale;
    video.settings.chroma = options.video_chroma;
    video.settings.start_tick = options.start_tick;
    video.settings.tags = show_media_tags();
    video.settings.chapters = show_chapters(rehearsal);
    video.settings.end_tick = rehearsal.last_tick + 1;
    video.settings.subtitles = cues;
    video.last_tick = rehearsal.last_tick;
    video.progress = stderr;
    video.progress_on_terminal = ::isatty(STDERR_FILENO) != 0;
    if (!start_show_video(video)) return false;
    setup.frame_done = show_video_frame;
    return true;
}

RunEnd play_headless(const Options& options) {
    RunOutputs outputs;
    std::string problem;
    if (!outputs.create(options, problem)) return refused(problem);
    const bool video = RunOutputs::wants(outputs.video);
    HeadlessSetup setup;
    setup.sound_answer = *options.sound_answer;
    setup.start_tick = options.start_tick;
    setup.stop_after_tick = options.stop_after_tick;
    setup.keys = options.keys;
    setup.pauses = options.pauses;
    setup.screens = outputs.shots;
    setup.hashes = RunOutputs::wants(outputs.hashes) ? &outputs.hashes : nullptr;
    // A run that makes a video or a sound file keeps standard output clear;
    // a video's progress is on stderr.
    setup.console = video || RunOutputs::wants(outputs.audio) || outputs.on_standard_output() ? nullptr : stdout;
    // Played once beforehand where an output needs the run before it starts:
    // the video's frame count, chapters and subtitles, the subtitles' file,
    // a WAV that cannot be rewound.
    std::optional<std::uint64_t> last_tick;
    Rehearsal rehearsal;
    std::vector<SubtitleCue> cues;
    if (video || RunOutputs::wants(outputs.subtitles) || (RunOutputs::wants(outputs.wav) && !outputs.wav.seekable())) {
        if (!rehearse_run(options, rehearsal, cues, problem)) return failed(problem);
        last_tick = rehearsal.last_tick;
    }
    if (RunOutputs::wants(outputs.subtitles)) write_subtitles(options, outputs.subtitles, cues);
    outputs.start_sound(options, last_tick);
    if (video && !start_video_file(options, outputs.video, rehearsal, cues, setup)) {
        // The encoders would not open: the file says why as it is removed.
        RunOutputs::finish_sound();
        outputs.video.commit(problem);
        outputs.discard();
        return failed(problem);
    }
    const HeadlessEnd end = run_headless(setup);
    const bool cut_short = an_output_failed();
    RunOutputs::finish_sound();

    std::vector<std::string> pages_missed;
    for (const ScreenShot& missed : end.screens_missed) {
        pages_missed.push_back(missed.file->option() + ": the show ended at tick " + std::to_string(end.last_tick) +
                               "; '" + missed.file->path() + "' was not written");
        missed.file->discard();
    }
    finish_show_video();
    std::vector<std::string> problems = outputs.commit(cut_short);
    problems.insert(problems.end(), pages_missed.begin(), pages_missed.end());
    // The console text ends mid-line.
    if (setup.console) std::fputc('\n', stdout);
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        problems.push_back(std::string("cannot write the console text to standard output: ") +
                           std::strerror(errno != 0 ? errno : EIO));
    return ended_with(std::move(problems));
}

// Said at the chip's first write, after the prompt's answer: the console's
// line is open and the terminal no longer turns a line feed into a new line.
void tell_no_audio_device() { std::fputs("\r\nintro: no audio device found; the show plays without sound", stderr); }

// The speakers, opened at the chip's first write when music is asked for or
// may be chosen; from the start point, when there is one. The device opens,
// and the sound libraries load, at that write: the reset made only when
// music was chosen, before the timer is hooked, so that no interrupt can
// wait for it.
void open_speakers(const Options& options) {
    if (options.sound_answer == '0') return;
    if (options.start_tick > 0) live_audio_from(chip_sample_of_show_tick(options.start_tick));
    open_live_audio_at_first_write(tell_no_audio_device);
}

// After a seek the speakers and a WAV go on with the sound from there: the
// WAV holds what was heard.
void sound_again_from(std::uint64_t tick) {
    live_audio_again_from(chip_sample_of_show_tick(tick));
    wav_again_from(chip_sample_of_show_tick(tick));
}

// A live run: the speakers join at the start point, and follow the player's
// pause and seeks. A register capture replays one uninterrupted run, so a
// run that writes one cannot seek.
ShowSetup live_show(const Options& options, const RunOutputs& outputs) {
    return {.sound_answer = options.sound_answer,
            .start_tick = options.start_tick,
            .start_paused = options.paused,
            .joined = join_live_audio,
            .outputs_failed = an_output_failed,
            .sound_held = hold_live_audio,
            .seekable = !RunOutputs::wants(outputs.capture),
            .seeking = sound_again_from};
}

RunEnd play_in_terminal(const Options& options) {
    RunOutputs outputs;
    std::string problem;
    if (!outputs.create(options, problem)) return refused(problem);
    outputs.start_sound(options, std::nullopt);
    open_speakers(options);
    if (!install_terminal({live_show(options, outputs), options.colours, options.keep_palette})) {
        close_live_audio();
        RunOutputs::finish_sound();
        outputs.discard();
        return {status_failed, {}};
    }
    intro::run_intro();
    const bool cut_short = an_output_failed();
    const ShowEnd end = finish_terminal();
    close_live_audio();
    RunOutputs::finish_sound();
    if (end == ShowEnd::no_answer) {
        outputs.discard();
        return refused("input closed before the sound choice; give --sound on or --sound off");
    }
    return ended_with(outputs.commit(cut_short));
}

// The window opens first, so that without a display nothing else is started.
RunEnd play_in_window(const Options& options) {
    std::string problem;
    if (!open_window(status_failed, problem)) return refused("--window needs a display: " + problem);
    RunOutputs outputs;
    if (!outputs.create(options, problem)) {
        close_window();
        return refused(problem);
    }
    outputs.start_sound(options, std::nullopt);
    open_speakers(options);
    const WindowEnd end = run_show_in_window(live_show(options, outputs), intro::run_intro);
    // A window that could no longer draw ended the show early, as a failed output does.
    const bool cut_short = an_output_failed() || end == WindowEnd::failed;
    close_live_audio();
    RunOutputs::finish_sound();
    std::vector<std::string> problems = outputs.commit(cut_short);
    if (end == WindowEnd::show_over) hold_last_page();
    close_window();
    if (end == WindowEnd::failed) problems.push_back(window_fault());
    return ended_with(std::move(problems));
}

// --scenes: where each scene's first frame falls, and the show's last one;
// each of its names is a start point.
std::string scenes_table() {
    std::string table = "          time     tick  beats\n";
    char line[96];
    for (int scene = 0; scene < show_scene_count; ++scene) {
        const SceneTicks ticks = scene_ticks(scene);
        std::snprintf(line, sizeof line, "scene%d  %7s  t%-6llu  %5u  %s\n", scene,
                      show_time_text(ticks.first_tick).c_str(), static_cast<unsigned long long>(ticks.first_tick),
                      unsigned{ticks.end_beat}, scene_chapter_titles[scene]);
        table += line;
    }
    std::snprintf(line, sizeof line, "end     %7s  t%-6llu         the last frame\n",
                  show_time_text(show_last_tick()).c_str(), static_cast<unsigned long long>(show_last_tick()));
    return table + line +
           "--start takes any of them (scene3, 1:34.89 or t6910), or a beat: scene3:420 (a beat is 4 ticks)\n";
}

RunEnd run(const Options& options) {
    if (!options.video_path.empty()) {
        const std::string unfit = check_video_path(options.video_path, options.video_format);
        if (!unfit.empty()) return refused(unfit);
    }
    if (!options.audio_path.empty()) {
        const std::string unfit = check_sound_path(options.audio_path);
        if (!unfit.empty()) return refused(unfit);
    }
    if (!options.subtitles_path.empty() && !options.headless) return write_subtitles_alone(options);
    if (options.headless) return play_headless(options);
    if (options.window) return play_in_window(options);
    if (const std::string refusal = terminal_refusal(); !refusal.empty()) return refused(refusal + " (see --help)");
    return play_in_terminal(options);
}

}  // namespace

int main(int argc, char** argv) {
    // Nothing can be said without a standard error to say it on.
    if (!open_closed_standard_streams()) return status_failed;
    ignore_broken_pipes();
    // Before any thread starts, so that every one leaves the continue to the clock.
    keep_continue_for_the_clock();
    Options options;
    std::string complaint;
    if (!parse_options(argc, argv, options, complaint)) {
        complain(complaint + " (see --help)");
        return status_refused;
    }
    if (options.help) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(version_report().c_str(), stdout);
        return 0;
    }
    if (options.list_scenes) {
        std::fputs(scenes_table().c_str(), stdout);
        return 0;
    }
    const RunEnd end = run(options);
    for (const std::string& line : end.lines) complain(line);
    return end.status;
}
