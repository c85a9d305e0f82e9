// The chip's sound as a WAV file: 16-bit mono PCM at the chip's own rate
// from timer clock 0 (or from the run's start point), rendered on the thread
// that writes the chip, in step with its writes, so every write sounds from
// the sample of its tick.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/host/output_file.h"

namespace intro::host {

// Writes the header and adds the WAV's sink to the FM ports (attached
// first); the sound goes into `file` from chip sample `first_sample` on (a
// run from a start point: chip_sample_of_show_tick). A write that fails
// marks the file failed.
//
// A file that cannot be rewound (a pipe) is read as it is made, so its
// header is final from the start: it gives `run_samples`, the length of a
// run known before it plays (wav_samples_of_run), or else, for a run that
// ends when the user ends it, the largest length a WAV can give, which
// readers take as "read to the end", as streamed WAVs do.
void start_wav(OutputFile& file, std::uint64_t first_sample = 0,
               std::optional<std::uint64_t> run_samples = std::nullopt);
// The player sought another moment: the sound so far is written, and the
// file goes on with the sound from chip sample `first_sample` of the show
// played again from there, so that it holds what was heard. Before the
// machine is reset for it.
void wav_again_from(std::uint64_t first_sample);
// Renders up to the current tick and completes the header; the caller then
// commits the file. A header given beforehand that the run did not match
// fails the file. Nothing when no WAV was started.
void finish_wav();

// The samples in the WAV of a headless run from show tick `start_tick` whose
// last tick is `last_tick`: the timer runs at the show's rate throughout.
std::uint64_t wav_samples_of_run(std::uint64_t start_tick, std::uint64_t last_tick);

}  // namespace intro::host
