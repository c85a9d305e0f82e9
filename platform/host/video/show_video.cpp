#include "platform/host/video/show_video.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "core/scene_clock.h"
#include "platform/host/audio/chip_samples.h"
#include "platform/host/audio/fm_ports.h"
#include "platform/host/headless.h"
#include "platform/host/show_clock.h"
#include "platform/host/video/progress.h"
#include "platform/host/video/sound_file.h"
#include "platform/pc/timebase.h"
#include "platform/pc/vga_text.h"

namespace intro::host {

namespace {

static_assert(vga_width == video_source_width && vga_height == video_source_height);

// A tick brings 683 chip samples; the kept ones go to the encoder every frame.
constexpr std::size_t sound_kept_reserve = 4096;
// How often the progress line is looked at while the encoders drain.
constexpr std::chrono::milliseconds finish_progress_interval{250};

struct ShowVideo {
    std::unique_ptr<VideoEncoder> encoder;
    ShowVideoSetup setup;
    ProgressReport progress;
    std::uint64_t frames_total = 0;
    std::chrono::steady_clock::time_point started;
    // What the last frame pushed showed. A tick that shows the same is left
    // out, and the encoder repeats the frame before; a third of the show's
    // ticks change nothing on the screen.
    TextCell cells_pushed[text_cells]{};
    VgaScreen screen_pushed{};
    VgaPhase phase_pushed{};
    std::optional<std::uint64_t> tick_left_out;
    std::uint64_t frames_encoded = 0;  // the encoders' count, kept when they are gone
    ChipSamples sound{};
    std::vector<std::int16_t> sound_kept;  // rendered, not yet pushed
    std::uint64_t sound_kept_from = 0;
    bool failed = false;
} video;

void keep_sound(std::uint64_t first_sample, const std::int16_t* samples, std::uint32_t count) {
    if (video.sound_kept.empty()) video.sound_kept_from = first_sample;
    video.sound_kept.insert(video.sound_kept.end(), samples, samples + count);
}

// The video's FM sink: its own chip, fed as the WAV's is.
void video_sound_write(std::uint64_t timer_clock, std::uint8_t reg, std::uint8_t value) {
    chip_samples_write(video.sound, timer_clock, reg, value, keep_sound);
}

bool push_kept_sound() {
    if (video.sound_kept.empty()) return true;
    const bool pushed =
        video.encoder->push_audio(video.sound_kept_from, video.sound_kept.data(), video.sound_kept.size());
    video.sound_kept.clear();
    return pushed;
}

double elapsed_s() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - video.started).count(); }

std::uint64_t frames_done() { return video.encoder ? video.encoder->frames_encoded() : video.frames_encoded; }

bool same_as_pushed(const VgaScreen& screen, VgaPhase phase) {
    return screen.cursor_column == video.screen_pushed.cursor_column &&
           screen.cursor_row == video.screen_pushed.cursor_row &&
           screen.blink_enabled == video.screen_pushed.blink_enabled &&
           phase.cursor_lit == video.phase_pushed.cursor_lit &&
           phase.characters_lit == video.phase_pushed.characters_lit &&
           std::equal(screen.cells, screen.cells + text_cells, video.cells_pushed,
                      [](TextCell a, TextCell b) { return a.character == b.character && a.attribute == b.attribute; });
}

// The page as the frame of `tick`, unless it shows what the last one did.
bool push_page(std::uint64_t tick, bool even_if_same) {
    const VgaScreen screen = vga_screen_now();
    const VgaPhase phase = vga_phase_at(virtual_time_ns());
    if (!even_if_same && video.encoder->ticks_pushed() > 0 && same_as_pushed(screen, phase)) {
        video.tick_left_out = tick;
        return true;
    }
    video.tick_left_out.reset();
    std::copy(screen.cells, screen.cells + text_cells, video.cells_pushed);
    video.screen_pushed = screen;
    video.phase_pushed = phase;
    return video.encoder->push_frame(tick, screen, phase);
}

// --audio's chip and encoder.
struct ShowSoundFile {
    std::unique_ptr<SoundFileEncoder> encoder;
    ChipSamples sound{};
} sound_file;

void sound_file_samples(std::uint64_t first_sample, const std::int16_t* samples, std::uint32_t count) {
    sound_file.encoder->push(first_sample, samples, count);
}

void sound_file_write(std::uint64_t timer_clock, std::uint8_t reg, std::uint8_t value) {
    chip_samples_write(sound_file.sound, timer_clock, reg, value, sound_file_samples);
}

// The encoders drain on a thread of their own while the progress line goes
// on counting: VP9's segments hold some seconds of frames when the show ends.
void finish_encoding() {
    std::future<bool> finishing = std::async(std::launch::async, [] { return video.encoder->finish(); });
    while (finishing.wait_for(finish_progress_interval) != std::future_status::ready)
        if (video.setup.progress) progress_update(video.progress, frames_done(), video.frames_total, elapsed_s());
    finishing.get();
}

}  // namespace

bool start_show_sound_file(OutputFile& file, std::uint64_t start_tick, const MediaTags& tags) {
    const std::uint64_t first_sample = chip_sample_of_show_tick(start_tick);
    sound_file.encoder = SoundFileEncoder::open(file, first_sample, tags);
    if (!sound_file.encoder) return false;
    chip_samples_reset(sound_file.sound, first_sample);
    add_fm_sink({sound_file_write});
    return true;
}

void finish_show_sound_file() {
    if (!sound_file.encoder) return;
    const std::uint64_t end_sample = chip_sample_at(fm_clock_now(), Rounding::down);
    chip_samples_render_to(sound_file.sound, end_sample, sound_file_samples);
    sound_file.encoder->finish(end_sample);
    sound_file.encoder.reset();
}

VideoChapters show_chapters(const Rehearsal& rehearsal) {
    VideoChapters chapters;
    for (const Rehearsal::SceneStart& start : rehearsal.scenes)
        chapters.emplace_back(start.tick, scene_chapter_titles[start.scene]);
    return chapters;
}

bool start_show_video(const ShowVideoSetup& setup) {
    video = ShowVideo{};
    video.encoder = VideoEncoder::open(*setup.file, setup.settings);
    if (!video.encoder) return false;
    video.setup = setup;
    const Fraction frame_s = event_seconds(frame_length(setup.settings.frame_rate));
    video.progress = {.out = setup.progress,
                      .terminal = setup.progress_on_terminal,
                      .frame_s = static_cast<double>(frame_s.numerator) / static_cast<double>(frame_s.denominator)};
    video.frames_total =
        video_frames_for_ticks(setup.settings.frame_rate, setup.last_tick + 1 - setup.settings.start_tick);
    video.sound_kept.reserve(sound_kept_reserve);
    // From a start point: the chip's samples from there.
    chip_samples_reset(video.sound, chip_sample_of_show_tick(setup.settings.start_tick));
    add_fm_sink({video_sound_write});
    video.started = std::chrono::steady_clock::now();
    return true;
}

void show_video_frame(std::uint64_t tick) {
    if (!video.encoder || video.failed) return;

    // The sound up to this tick; its own writes came in this pass's interrupt.
    chip_samples_render_to(video.sound, chip_sample_at(fm_clock_now(), Rounding::down), keep_sound);
    if (!push_page(tick, false) || !push_kept_sound()) {
        video.failed = true;
        return;
    }
    if (video.setup.progress) progress_update(video.progress, frames_done(), video.frames_total, elapsed_s());
}

void finish_show_video() {
    if (!video.encoder) return;
    if (!video.failed) {
        // The last tick is pushed even when it repeats, so that the file
        // lasts to its end; the page still shows it. The chip plays on
        // through that frame; its shut-down writes are in.
        const bool last_pushed = !video.tick_left_out || push_page(*video.tick_left_out, true);
        chip_samples_render_to(video.sound, video.encoder->picture_end_chip_sample(), keep_sound);
        if (last_pushed && push_kept_sound()) finish_encoding();
    }
    video.frames_encoded = video.encoder->frames_encoded();
    video.encoder.reset();
    if (video.setup.progress) progress_finish(video.progress, frames_done(), video.frames_total, elapsed_s());
}

}  // namespace intro::host
