#include "platform/main/run_outputs.h"

#include <unistd.h>

#include "platform/host/audio/capture.h"
#include "platform/host/audio/chip_samples.h"
#include "platform/host/audio/fm_ports.h"
#include "platform/host/audio/wav.h"
#include "platform/host/show_clock.h"

namespace intro::host {

bool RunOutputs::create(const Options& options, std::string& complaint) {
    const auto made = [&](OutputFile& file, const std::string& option, const std::string& path) {
        return path.empty() || file.create(option, path, complaint);
    };
    if (!made(hashes, "--hashes", options.hashes_path) || !made(wav, "--wav", options.wav_path) ||
        !made(capture, "--opl-capture", options.capture_path) || !made(video, "--video", options.video_path))
        return false;
    for (const auto& [tick, path] : options.screens) {
        if (!made(screens.emplace_back(), "--screen-at " + std::to_string(tick), path)) return false;
        shots.push_back({tick, &screens.back()});
    }
    return true;
}

void RunOutputs::start_sound(const Options& options, std::optional<std::uint64_t> last_tick) {
    attach_fm_ports();
    if (wants(wav)) {
        std::optional<std::uint64_t> run_samples;
        if (last_tick) run_samples = wav_samples_of_run(options.start_tick, *last_tick);
        start_wav(wav, chip_sample_of_show_tick(options.start_tick), run_samples);
    }
    if (wants(capture)) start_capture(capture, timer_clock_of_show_tick(options.start_tick));
}

void RunOutputs::finish_sound() {
    finish_wav();
    finish_capture();
    detach_fm_ports();
}

std::vector<OutputFile*> RunOutputs::whole_run_files() { return {&hashes, &wav, &capture, &video}; }

std::vector<std::string> RunOutputs::commit(bool cut_short) {
    std::vector<std::string> problems;
    std::vector<std::pair<OutputFile*, bool>> files;  // and whether it records the whole run
    for (OutputFile* file : whole_run_files()) files.emplace_back(file, true);
    for (OutputFile& file : screens) files.emplace_back(&file, false);
    std::string complaint;
    // The failures first: they are why the run was cut short.
    for (const auto& [file, whole_run] : files)
        if (wants(*file) && file->failed() && !file->commit(complaint)) problems.push_back(complaint);
    for (const auto& [file, whole_run] : files) {
        if (!wants(*file)) continue;
        if (cut_short && whole_run) {
            problems.push_back(file->option() + ": '" + file->path() + "' not kept: the run was cut short");
            file->discard();
        } else if (!file->commit(complaint)) {
            problems.push_back(complaint);
        }
    }
    return problems;
}

void RunOutputs::discard() {
    for (OutputFile* file : whole_run_files()) file->discard();
    for (OutputFile& file : screens) file.discard();
}

bool RunOutputs::on_standard_output() const {
    for (const OutputFile* file : {&hashes, &wav, &capture, &video})
        if (file->is_open_on(STDOUT_FILENO)) return true;
    for (const OutputFile& file : screens)
        if (file.is_open_on(STDOUT_FILENO)) return true;
    return false;
}

bool RunOutputs::none() const {
    for (const OutputFile* file : {&hashes, &wav, &capture, &video})
        if (wants(*file)) return false;
    return screens.empty();
}

}  // namespace intro::host
