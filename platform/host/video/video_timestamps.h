// Where each frame and sample of a video file falls: the file's time 0 is
// the first clock of its start tick; frames follow at the file's rate, each
// showing the tick on screen at its start; the sound is the chip's, from
// its first sample at or after time 0. Every conversion goes through the
// timebase, exact.
#pragma once
#include <cstdint>

#include "platform/host/video/encoder.h"
#include "platform/host/video/ffmpeg_library.h"

namespace intro::host {

// The length of one event as a time base, in lowest terms.
AVRational time_base_of(EventLength length);

// The first chip sample of a file that starts at `start_tick`.
std::uint64_t first_chip_sample(std::uint64_t start_tick);
// Samples at `rate_hz` from the file's start to the end of its first
// `frames` frames.
std::uint64_t samples_to_frame(VideoFrameRate rate, std::uint64_t frames, std::uint32_t rate_hz);
// The chip sample at which the first `frames` frames of a file from
// `start_tick` end.
std::uint64_t chip_sample_at_frame(VideoFrameRate rate, std::uint64_t start_tick, std::uint64_t frames);

// A packet from `codec` put on its stream's time base. Matroska states the
// encoder's delay in the track header (CodecDelay), which readers take off
// every timestamp: packets that had it taken off already would play early
// by as much, and would start before zero, which shifts every track.
void stamp_packet(AVPacket& packet, const AVCodecContext& codec, const AVStream& stream, bool delay_in_track_header);

}  // namespace intro::host
