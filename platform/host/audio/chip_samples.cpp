#include "platform/host/audio/chip_samples.h"

#include <algorithm>

#include "platform/host/audio/fm_ports.h"
#include "platform/host/show_clock.h"
#include "platform/pc/timebase.h"

namespace intro::host {

namespace {

constexpr std::uint64_t render_block_samples = 1024;

// Makes `count` samples, to `out` or to nowhere.
void make(ChipSamples& sound, std::uint64_t count, ChipSamplesOut out) {
    std::int16_t block[render_block_samples];
    while (count > 0) {
        const auto made = static_cast<std::uint32_t>(std::min(count, render_block_samples));
        opl_chip_render(sound.chip, block, made);
        if (out) out(sound.rendered, block, made);
        sound.rendered += made;
        count -= made;
    }
}

// Up to `end_sample`, none of it kept: skipped where the chip allows, made
// in small steps where an envelope is on its way.
void move_over(ChipSamples& sound, std::uint64_t end_sample) {
    constexpr std::uint64_t step_while_moving = 64;
    while (sound.rendered < end_sample) {
        const std::uint64_t count = end_sample - sound.rendered;
        if (opl_chip_skip(sound.chip, count)) {
            sound.rendered = end_sample;
            return;
        }
        make(sound, std::min(count, step_while_moving), nullptr);
    }
}

}  // namespace

std::uint64_t chip_sample_of_show_tick(std::uint64_t tick) {
    return chip_sample_at(timer_clock_of_show_tick(tick), Rounding::up);
}

void chip_samples_reset(ChipSamples& sound, std::uint64_t first_kept) {
    opl_chip_reset(sound.chip);
    sound.rendered = 0;
    sound.first_kept = first_kept;
}

void chip_samples_render_to(ChipSamples& sound, std::uint64_t end_sample, ChipSamplesOut out) {
    const std::uint64_t settle_from =
        sound.first_kept - std::min<std::uint64_t>(sound.first_kept, feedback_settle_samples);
    if (sound.rendered < settle_from) move_over(sound, std::min(end_sample, settle_from));
    if (sound.rendered < sound.first_kept && sound.rendered < end_sample)
        make(sound, std::min(end_sample, sound.first_kept) - sound.rendered, nullptr);
    if (sound.rendered < end_sample) make(sound, end_sample - sound.rendered, out);
}

void chip_samples_write(ChipSamples& sound, std::uint64_t timer_clock, std::uint8_t reg, std::uint8_t value,
                        ChipSamplesOut out) {
    chip_samples_render_to(sound, chip_sample_at(timer_clock, Rounding::down), out);
    opl_chip_write(sound.chip, reg, value);
}

}  // namespace intro::host
