// The chip's sound as a WAV file: 16-bit mono PCM at the chip's own rate
// from timer clock 0 (or from the run's start point), rendered on the thread
// that writes the chip, in step with its writes, so every write sounds from
// the sample of its tick.
#pragma once
#include <cstdint>

#include "platform/host/output_file.h"

namespace intro::host {

// Writes the header and adds the WAV's sink to the FM ports (attached
// first); the sound goes into `file` from chip sample `first_sample` on (a
// run from a start point: chip_sample_of_show_tick). A write that fails
// marks the file failed.
void start_wav(OutputFile& file, std::uint64_t first_sample = 0);
// Renders up to the current tick and completes the header; the caller then
// commits the file. Nothing when no WAV was started.
void finish_wav();

}  // namespace intro::host
