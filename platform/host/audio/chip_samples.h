// The chip's sound as a file of it holds it: one emulated chip played from
// timer clock 0, each register write applied at the sample of its tick and
// the samples before it rendered first. The WAV file and the video's sound
// each keep one and feed it the same writes, so they hold the same samples.
//
// A run from a start point keeps only the samples from there on. The chip
// still takes every write from timer clock 0, so that it reaches the start
// point in exactly the state of a chip that made every sample before it,
// but it moves over them without making them wherever it can
// (opl_chip_skip): the whole song's chip state in a few milliseconds
// instead of seconds.
#pragma once
#include <cstdint>

#include "platform/host/audio/opl_chip.h"

namespace intro::host {

// Where kept samples go, in order: samples[0] is chip sample first_sample.
using ChipSamplesOut = void (*)(std::uint64_t first_sample, const std::int16_t* samples, std::uint32_t count);

struct ChipSamples {
    OplChip chip;
    std::uint64_t rendered;    // samples the chip has moved on, made or not, from timer clock 0
    std::uint64_t first_kept;  // the first sample that goes out
};

// The first chip sample at or after the start of tick `tick` of the show's
// timer rate, counted from the show's first tick: where the sound of a run
// from that tick starts.
std::uint64_t chip_sample_of_show_tick(std::uint64_t tick);
// Samples made, not kept, just before the first kept one when the chip
// moved over the rest: every operator's feedback remembers its last two
// outputs, and these bring that memory to what it is in a chip that made
// every sample.
constexpr std::uint32_t feedback_settle_samples = 1024;

// A silent chip at sample 0, whose samples go out from `first_kept` on.
void chip_samples_reset(ChipSamples& sound, std::uint64_t first_kept = 0);
// Brings the chip to `end_sample`, giving the kept samples on the way to
// `out` in blocks.
void chip_samples_render_to(ChipSamples& sound, std::uint64_t end_sample, ChipSamplesOut out);
// A register write made at `timer_clock` (as FmSink::write has it): the
// chip brought to its sample first, then the write.
void chip_samples_write(ChipSamples& sound, std::uint64_t timer_clock, std::uint8_t reg, std::uint8_t value,
                        ChipSamplesOut out);

}  // namespace intro::host
