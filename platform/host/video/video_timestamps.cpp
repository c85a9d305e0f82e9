/*
 * Converts frame counts and show ticks into sample positions, and encoder timestamps into stream
 * ones. Frames get their duration from frame_length. Each position is worked out from a total
 * count, not added up frame by frame, so rounding errors do not build up.
 */
#include "platform/host/video/video_timestamps.h"

#include <cstdint>

#include "platform/host/show_clock.h"

namespace intro::host {

EventLength frame_length(VideoFrameRate rate) {
    return rate == show_frame_rate ? show_tick : length_at_rate(rate.frames, rate.seconds);
}

AVRational time_base_of(EventLength length) {
    AVRational base{};
    const Fraction seconds = event_seconds(length);
    ffmpeg().av_reduce(&base.num, &base.den, static_cast<std::int64_t>(seconds.numerator),
                       static_cast<std::int64_t>(seconds.denominator), INT32_MAX);
    return base;
}

std::uint64_t first_chip_sample(std::uint64_t start_tick) {
    return chip_sample_at(timer_clock_of_show_tick(start_tick), Rounding::up);
}

// At 30000/1001 frames a second and 44100 Hz, one frame ends at 1471.47 samples, returned as 1471,
// and two at 2942.94, returned as 2943.
std::uint64_t samples_to_frame(VideoFrameRate rate, std::uint64_t frames, std::uint32_t rate_hz) {
    return convert_events(frame_length(rate), frames, length_at_rate(rate_hz), Rounding::nearest);
}

std::uint64_t chip_sample_at_frame(VideoFrameRate rate, std::uint64_t start_tick, std::uint64_t frames) {
    // Rounded up as in first_chip_sample, so zero frames give that same sample.
    const std::uint64_t end_clock =
        timer_clock_of_show_tick(start_tick) + events_to_timer_clocks(frame_length(rate), frames, Rounding::up);
    return chip_sample_at(end_clock, Rounding::up);
}

std::uint64_t video_frames_for_ticks(VideoFrameRate rate, std::uint64_t ticks) {
    // Frame k shows the tick on screen at its start: the frames before the
    // end of `ticks` are those that start before it.
    return convert_events(show_tick, ticks, frame_length(rate), Rounding::up);
}

void stamp_packet(AVPacket& packet, const AVCodecContext& codec, const AVStream& stream, bool delay_in_track_header) {
    // The padding must go on before the rescale, while the timestamps still count in the codec's
    // time base: 312 brings a pts of -312 to 0.
    if (delay_in_track_header && codec.initial_padding > 0) {
        packet.pts += codec.initial_padding;
        packet.dts += codec.initial_padding;
    }
    ffmpeg().av_packet_rescale_ts(&packet, codec.time_base, stream.time_base);
    packet.stream_index = stream.index;
}

}  // namespace intro::host
