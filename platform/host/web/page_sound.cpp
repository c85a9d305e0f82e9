/*
 * Turns register writes on the FM ports into 16-bit samples for the page. A write first renders
 * the chip up to its own moment, then changes the register. A flush renders on to the current FM
 * clock and hands over what is batched. Both advance one sample count, so the page gets the
 * samples in order.
 */
#include "platform/host/web/page_sound.h"

#include <cstdint>

#include "platform/host/audio/fm_ports.h"
#include "platform/host/audio/opl_chip.h"
#include "platform/host/web/page_imports.h"
#include "platform/pc/timebase.h"

namespace intro::host {

namespace {

constexpr std::uint32_t batch_samples = 4096;

struct PageSound {
    OplChip chip;
    bool started = false;
    std::uint64_t rendered = 0;  // samples rendered since power-on
    std::int16_t batch[batch_samples];
    std::uint32_t batched = 0;
} sound;

void hand_over_batch() {
    if (sound.batched == 0) return;
    page_play_samples(sound.batch, sound.batched, static_cast<double>(sound.rendered - sound.batched));
    sound.batched = 0;
}

void render_to(std::uint64_t sample) {
    // A target already reached renders nothing. From 0 to 5000, the first 4096 samples fill the
    // batch and go to the page, and the other 904 wait, to be handed over as starting at 4096.
    while (sound.rendered < sample) {
        if (sound.batched == batch_samples) hand_over_batch();
        const std::uint64_t room = batch_samples - sound.batched;
        const auto count = static_cast<std::uint32_t>(sample - sound.rendered < room ? sample - sound.rendered : room);
        opl_chip_render(sound.chip, sound.batch + sound.batched, count);
        sound.batched += count;
        sound.rendered += count;
    }
}

// Samples up to the write's tick sound as before it; the write takes effect
// at that tick's sample.
void page_sound_write(std::uint64_t timer_clock, std::uint8_t reg, std::uint8_t value) {
    if (!sound.started) {
        opl_chip_reset(sound.chip);
        sound.started = true;
    }
    render_to(chip_sample_at(timer_clock, Rounding::down));
    opl_chip_write(sound.chip, reg, value);
}

}  // namespace

void start_page_sound() {
    attach_fm_ports();
    add_fm_sink({page_sound_write});
}

void flush_page_sound() {
    if (!sound.started) return;
    // Sound goes on between writes, so it is rendered here even when no register changed.
    render_to(chip_sample_at(fm_clock_now(), Rounding::down));
    hand_over_batch();
}

}  // namespace intro::host
