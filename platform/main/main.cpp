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
#include "platform/host/show_clock.h"
#include "platform/host/start_point.h"
#include "platform/host/subtitles.h"
#include "platform/host/terminal/terminal.h"
#include "platform/host/video/show_tags.h"
#include "platform/host/video/sound_file.h"
#include "platform/host/video/show_video.h"
#include "platform/host/window/window.h"
#include "platform/main/options.h"
#include "platform/pc/machine.h"
#include "program/entry.h"

namespace {

using namespace intro::host;

constexpr int status_refused = 2;  // the command line cannot be followed
constexpr int status_failed = 1;   // an output could not be written or the terminal taken

void complain(const std::string& what) { std::fprintf(stderr, "intro: %s\n", what.c_str()); }

[[noreturn]] void refuse(const std::string& complaint) {
    complain(complaint + " (see --help)");
    std::exit(status_refused);
}

// Every file the options name, created before the show, so that a path that
// cannot be written stops the run before anything starts.
struct Outputs {
    OutputFile hashes, wav, capture, video, audio, subtitles;
    std::deque<OutputFile> screens;
    std::vector<ScreenShot> shots;
};

void create(OutputFile& file, std::string_view option, const std::string& path) {
    std::string complaint;
    if (file.create(option, path, complaint)) return;
    complain(complaint);
    std::exit(status_refused);
}

void create_outputs(const Options& options, Outputs& outputs) {
    if (!options.hashes_path.empty()) create(outputs.hashes, "--hashes", options.hashes_path);
    if (!options.wav_path.empty()) create(outputs.wav, "--wav", options.wav_path);
    if (!options.capture_path.empty()) create(outputs.capture, "--opl-capture", options.capture_path);
    if (!options.video_path.empty()) create(outputs.video, "--video", options.video_path);
    if (!options.audio_path.empty()) create(outputs.audio, "--audio", options.audio_path);
    if (!options.subtitles_path.empty()) create(outputs.subtitles, "--subtitles", options.subtitles_path);
    for (const auto& [tick, path] : options.screens) {
        create(outputs.screens.emplace_back(), "--screen-at " + std::to_string(tick), path);
        outputs.shots.push_back({tick, &outputs.screens.back()});
    }
}

bool created(const OutputFile& file) { return file.stream() != nullptr; }

// Makes every output whole under its own name, or removes it with one line
// saying why, the failures first. When a failure during the show ended it,
// only the pages taken before are kept: the other files would look like
// records of a whole run.
void commit_outputs(Outputs& outputs, bool cut_short, std::vector<std::string>& problems) {
    std::vector<std::pair<OutputFile*, bool>> files;  // and whether it records the whole run
    for (OutputFile* file : {&outputs.hashes, &outputs.wav, &outputs.capture, &outputs.video, &outputs.audio,
                              &outputs.subtitles})
        files.emplace_back(file, true);
    for (OutputFile& file : outputs.screens) files.emplace_back(&file, false);
    std::string complaint;
    for (const auto& [file, whole_run] : files)
        if (created(*file) && file->failed() && !file->commit(complaint)) problems.push_back(complaint);
    for (const auto& [file, whole_run] : files) {
        if (!created(*file)) continue;
        if (cut_short && whole_run) {
            problems.push_back(file->option() + ": '" + file->path() + "' not kept: the run was cut short");
            file->discard();
        } else if (!file->commit(complaint)) {
            problems.push_back(complaint);
        }
    }
}

// What went wrong, after the terminal is given back: one line each.
int report(const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) complain(problem);
    return problems.empty() ? 0 : status_failed;
}

// The FM chip on its ports, with the files the options ask for: from the
// start point, when there is one.
void start_sound_files(const Options& options, Outputs& outputs) {
    attach_fm_ports();
    if (created(outputs.wav)) start_wav(outputs.wav, chip_sample_of_show_tick(options.start_tick));
    if (created(outputs.capture)) start_capture(outputs.capture, timer_clock_of_show_tick(options.start_tick));
    // An encoder that will not open has failed its file, which says why.
    if (created(outputs.audio)) start_show_sound_file(outputs.audio, options.start_tick, show_media_tags());
}

void finish_sound_files() {
    finish_wav();
    finish_capture();
    finish_show_sound_file();
    detach_fm_ports();
}

// The run played once beforehand (rehearsal.h): its length and its scenes,
// and the show's typed rows placed on it for the subtitles.
void rehearse_run(const Options& options, bool with_subtitles, Rehearsal& rehearsal, std::vector<SubtitleCue>& cues) {
    HeadlessSetup run;
    run.sound_answer = options.sound_answer.value_or('0');
    run.stop_after_tick = options.stop_after_tick;
    run.keys = options.keys;
    std::vector<TypedRow> rows;
    std::string why;
    if (!rehearse(run, rehearsal, why) || (with_subtitles && !typed_rows_of_the_show(rows, why))) {
        complain("cannot rehearse the run: " + why);
        std::exit(status_failed);
    }
    cues = subtitle_cues(rows, rehearsal, options.start_tick);
}

void write_subtitles(const Options& options, OutputFile& file, const std::vector<SubtitleCue>& cues) {
    SubtitleFormat format{};
    subtitle_format_for(file.path(), format);
    const std::string text = subtitle_file_text(cues, options.start_tick, format);
    file.write(text.data(), text.size());
}

// --subtitles alone: the file, as --scenes prints its table.
int write_subtitles_alone(const Options& options) {
    OutputFile file;
    create(file, "--subtitles", options.subtitles_path);
    Rehearsal rehearsal;
    std::vector<SubtitleCue> cues;
    rehearse_run(options, true, rehearsal, cues);
    write_subtitles(options, file, cues);
    std::string complaint;
    if (file.commit(complaint)) return 0;
    complain(complaint);
    return status_failed;
}

// --video: every frame of the run, with its sound, into the file.
void start_video_file(const Options& options, OutputFile& file, const Rehearsal& rehearsal,
                      const std::vector<SubtitleCue>& cues, HeadlessSetup& setup) {
    ShowVideoSetup video;
    video.file = &file;
    video.settings.container = options.video_format;
    video.settings.frame_rate = options.video_frame_rate;
    video.settings.scale = options.video_scale;
    video.settings.chroma = options.video_chroma;
    video.settings.start_tick = options.start_tick;
    video.settings.tags = show_media_tags();
    video.settings.subtitles = cues;
    video.last_tick = rehearsal.last_tick;
    video.settings.chapters = show_chapters(rehearsal);
    video.settings.end_tick = rehearsal.last_tick + 1;
    video.progress = stderr;
    video.progress_on_terminal = ::isatty(STDERR_FILENO) != 0;
    if (!start_show_video(video)) {
        // The encoders would not open: the file says why as it is removed.
        std::string complaint;
        file.commit(complaint);
        complain(complaint);
        std::exit(status_failed);
    }
    setup.frame_done = show_video_frame;
}

int play_headless(const Options& options) {
    Outputs outputs;
    create_outputs(options, outputs);
    const bool video = created(outputs.video);
    HeadlessSetup setup;
    setup.sound_answer = *options.sound_answer;
    setup.start_tick = options.start_tick;
    setup.stop_after_tick = options.stop_after_tick;
    setup.keys = options.keys;
    setup.screens = outputs.shots;
    setup.hashes = created(outputs.hashes) ? &outputs.hashes : nullptr;
    // A run that makes a video or a sound file keeps standard output clear
    // (a video's progress is on stderr).
    setup.console = video || created(outputs.audio) ? nullptr : stdout;
    start_sound_files(options, outputs);
    Rehearsal rehearsal;
    std::vector<SubtitleCue> cues;
    if (video || created(outputs.subtitles)) rehearse_run(options, true, rehearsal, cues);
    if (created(outputs.subtitles)) write_subtitles(options, outputs.subtitles, cues);
    if (video) start_video_file(options, outputs.video, rehearsal, cues, setup);
    install_headless(setup);
    intro::run_intro();
    const bool cut_short = an_output_failed();
    const HeadlessEnd end = finish_headless();
    finish_sound_files();

    std::vector<std::string> pages_missed;
    for (const ScreenShot& missed : end.screens_missed) {
        pages_missed.push_back(missed.file->option() + ": the show ended at tick " + std::to_string(end.last_tick) +
                               "; '" + missed.file->path() + "' was not written");
        missed.file->discard();
    }
    finish_show_video();
    std::vector<std::string> problems;
    commit_outputs(outputs, cut_short, problems);
    problems.insert(problems.end(), pages_missed.begin(), pages_missed.end());
    // The console text ends mid-line.
    if (setup.console) std::fputc('\n', stdout);
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        problems.push_back(std::string("cannot write the console text to standard output: ") +
                           std::strerror(errno != 0 ? errno : EIO));
    return report(problems);
}

// Said at the chip's first write, after the prompt's answer: the console's
// line is open and the terminal no longer turns a line feed into a new line.
void tell_no_audio_device() { std::fputs("\r\nintro: no audio device found; the show plays without sound", stderr); }

// The speakers, opened at the chip's first write when music is asked for or
// may be chosen; from the start point, when there is one.
void open_speakers(const Options& options) {
    if (options.sound_answer == '0') return;
    if (options.start_tick > 0) live_audio_from(chip_sample_of_show_tick(options.start_tick));
    open_live_audio_at_first_write(tell_no_audio_device);
}

// A live run from a start point: the speakers join there.
std::optional<StartPoint> live_start_point(const Options& options) {
    if (options.start_tick == 0) return std::nullopt;
    return StartPoint{options.start_tick, join_live_audio};
}

int play_in_terminal(const Options& options) {
    Outputs outputs;
    create_outputs(options, outputs);
    start_sound_files(options, outputs);
    // The device opens, and the sound libraries load, at the chip's first
    // write: the reset made only when music was chosen, before the timer is
    // hooked, so that no interrupt can wait for it.
    open_speakers(options);
    if (!install_terminal({options.sound_answer, options.colours, live_start_point(options)})) {
        close_live_audio();
        return status_failed;
    }
    intro::run_intro();
    const bool cut_short = an_output_failed();
    finish_terminal();
    close_live_audio();
    finish_sound_files();
    std::vector<std::string> problems;
    commit_outputs(outputs, cut_short, problems);
    return report(problems);
}

// The window opens first, so that without a display nothing else is started.
int play_in_window(const Options& options) {
    std::string reason;
    if (!open_window(reason)) {
        complain("--window needs a display: " + reason);
        return status_refused;
    }
    Outputs outputs;
    create_outputs(options, outputs);
    start_sound_files(options, outputs);
    // As in the terminal: the device opens at the chip's first write.
    open_speakers(options);
    const WindowEnd end = run_show_in_window({options.sound_answer, live_start_point(options)}, intro::run_intro);
    const bool cut_short = an_output_failed();
    close_live_audio();
    finish_sound_files();
    std::vector<std::string> problems;
    commit_outputs(outputs, cut_short, problems);
    if (end == WindowEnd::show_over) hold_last_page();
    close_window();
    if (end == WindowEnd::failed) problems.push_back(window_fault());
    return report(problems);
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

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string complaint;
    if (!parse_options(argc, argv, options, complaint)) refuse(complaint);
    if (options.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (options.list_scenes) {
        std::fputs(scenes_table().c_str(), stdout);
        return 0;
    }
    if (!options.subtitles_path.empty() && !options.headless) return write_subtitles_alone(options);
    if (!options.video_path.empty()) {
        const std::string unfit = check_video_path(options.video_path, options.video_format);
        if (!unfit.empty()) {
            complain(unfit);
            return status_refused;
        }
    }
    if (!options.audio_path.empty()) {
        const std::string unfit = check_sound_path(options.audio_path);
        if (!unfit.empty()) {
            complain(unfit);
            return status_refused;
        }
    }
    if (options.headless) return play_headless(options);
    if (options.window) return play_in_window(options);
    if (const std::string refusal = terminal_refusal(); !refusal.empty()) refuse(refusal);
    return play_in_terminal(options);
}
