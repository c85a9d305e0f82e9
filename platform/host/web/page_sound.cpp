#include "platform/host/web/page_sound.h"

#include <algorithm>
#include <cstdint>

#include "platform/host/audio/chip_samples.h"
#include "platform/host/audio/fm_ports.h"
#include "platform/host/web/page_imports.h"
#include "platform/pc/timebase.h"

namespace intro::host {

namespace {

constexpr std::uint32_t batch_samples = 4096;

// The chip takes every write from timer clock 0; only the samples from the
// start point on are made and handed to the page.
struct PageSound {
    ChipSamples sound;
    std::uint64_t first_sample = 0;  // of the start point
    bool started = false;
    std::int16_t batch[batch_samples];
    std::uint64_t batch_first = 0;
    std::uint32_t batched = 0;
} page;

void hand_over_batch() {
    if (page.batched == 0) return;
    page_play_samples(page.batch, page.batched, static_cast<double>(page.batch_first));
    page.batched = 0;
}

void keep(std::uint64_t first_sample, const std::int16_t* samples, std::uint32_t count) {
    while (count > 0) {
        if (page.batched == batch_samples) hand_over_batch();
        if (page.batched == 0) page.batch_first = first_sample;
        const std::uint32_t taken = std::min(count, batch_samples - page.batched);
        std::copy(samples, samples + taken, page.batch + page.batched);
        page.batched += taken;
        first_sample += taken;
        samples += taken;
        count -= taken;
    }
}

// The chip starts with the program's reset of it, the first write.
void page_sound_write(std::uint64_t timer_clock, std::uint8_t reg, std::uint8_t value) {
    if (!page.started) {
        chip_samples_reset(page.sound, page.first_sample);
        page.started = true;
    }
    chip_samples_write(page.sound, timer_clock, reg, value, keep);
}

}  // namespace

void start_page_sound(std::uint64_t start_tick) {
    page.first_sample = chip_sample_of_show_tick(start_tick);
    attach_fm_ports();
    add_fm_sink({page_sound_write});
}

void join_page_sound() {
    if (page.started) chip_samples_render_to(page.sound, page.first_sample, keep);
}

void flush_page_sound() {
    if (!page.started) return;
    chip_samples_render_to(page.sound, chip_sample_at(fm_clock_now(), Rounding::down), keep);
    hand_over_batch();
}

}  // namespace intro::host
