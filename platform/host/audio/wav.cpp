#include "platform/host/audio/wav.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/host/audio/chip_samples.h"
#include "platform/host/audio/fm_ports.h"
#include "platform/host/show_clock.h"
#include "platform/pc/timebase.h"

namespace intro::host {

namespace {

constexpr std::size_t header_bytes = 44;

// What a header that cannot know the length gives as the sizes.
constexpr std::uint32_t streamed_size = 0xFFFFFFFF;

struct WavOutput {
    OutputFile* file = nullptr;
    ChipSamples sound{};
    std::optional<std::uint64_t> announced;  // the run's length, when known before it plays
    std::uint64_t samples_before = 0;        // written before the latest seek
} wav;

// Every sample written so far.
std::uint64_t samples_kept() {
    return wav.samples_before + wav.sound.rendered - std::min(wav.sound.rendered, wav.sound.first_kept);
}

// For `samples` of sound; for a length not known, sizes that say "to the end".
std::array<std::uint8_t, header_bytes> header_for(std::optional<std::uint64_t> samples) {
    const std::uint32_t data_bytes = samples ? static_cast<std::uint32_t>(*samples * 2) : streamed_size;
    const std::uint32_t riff_bytes = samples ? 36 + data_bytes : streamed_size;
    std::array<std::uint8_t, header_bytes> header{};
    auto put = [&header](std::size_t at, std::uint32_t value, std::size_t bytes) {
        for (std::size_t i = 0; i < bytes; ++i) header[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    std::memcpy(header.data(), "RIFF", 4);
    put(4, riff_bytes, 4);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2);  // PCM
    put(22, 1, 2);  // mono: the YM3812 has one output
    put(24, opl_sample_rate_hz, 4);
    put(28, opl_sample_rate_hz * 2, 4);
    put(32, 2, 2);
    put(34, 16, 2);
    std::memcpy(header.data() + 36, "data", 4);
    put(40, data_bytes, 4);
    return header;
}

void write_samples(std::uint64_t, const std::int16_t* samples, std::uint32_t count) {
    wav.file->write(samples, count * sizeof samples[0]);
}

void render_to_now() {
    chip_samples_render_to(wav.sound, chip_sample_at(fm_clock_now(), Rounding::down), write_samples);
}

void wav_write(std::uint64_t timer_clock, std::uint8_t reg, std::uint8_t value) {
    chip_samples_write(wav.sound, timer_clock, reg, value, write_samples);
}

}  // namespace

void start_wav(OutputFile& file, std::uint64_t first_sample, std::optional<std::uint64_t> run_samples) {
    wav.file = &file;
    wav.samples_before = 0;
    chip_samples_reset(wav.sound, first_sample);
    // A file that can be rewound gets its lengths at the end; one that
    // cannot, now.
    wav.announced = run_samples;
    const auto header = header_for(file.seekable() ? 0 : run_samples);
    file.write(header.data(), header.size());
    add_fm_sink({wav_write});
}

void finish_wav() {
    if (!wav.file) return;
    render_to_now();
    const std::uint64_t kept = samples_kept();
    if (wav.file->seekable()) {
        const auto header = header_for(kept);
        wav.file->write_at(0, header.data(), header.size());
    } else if (wav.announced && *wav.announced != kept) {
        wav.file->fail("its header gave " + std::to_string(*wav.announced) + " samples and the run made " +
                       std::to_string(kept));
    }
    wav.file = nullptr;
}

void wav_again_from(std::uint64_t first_sample) {
    if (!wav.file) return;
    render_to_now();
    wav.samples_before = samples_kept();
    chip_samples_reset(wav.sound, first_sample);
}

std::uint64_t wav_samples_of_run(std::uint64_t start_tick, std::uint64_t last_tick) {
    const std::uint64_t end = chip_sample_at(timer_clock_of_show_tick(last_tick), Rounding::down);
    return end - std::min(end, chip_sample_of_show_tick(start_tick));
}

}  // namespace intro::host
