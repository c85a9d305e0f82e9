// The sound of a file: the chip's samples, resampled to the file's 48 kHz
// (or kept as they are, at the chip's own rate, where the format says so),
// queued until the picture has reached their time, and encoded a whole
// audio frame at a time.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/host/video/stream_encoder.h"
#include "platform/host/video/video_muxer.h"

namespace intro::host {

class VideoSound {
public:
    VideoSound(const VideoFormat& format, VideoMuxer& muxer, EncoderFault& fault)
        : format_(format),
          encoder_(format, fault, [&muxer](AVPacket& packet) { return muxer.write(packet); }),
          muxer_(muxer),
          fault_(fault) {}

    // The encoder, its stream and the resampler; false with the fault recorded.
    bool open();
    // Chip samples (nullptr: silence; count 0 with nullptr: the resampler's
    // tail) through the resampler into the queue.
    bool resample(const std::int16_t* samples, std::uint64_t count);
    // Encodes whole audio frames from the queue up to `limit` samples of
    // the file's rate into the file; at the end (`final`), also the last short one,
    // padded with silence.
    bool encode_queued(std::uint64_t limit, bool final);
    // The resampler's tail, then silence or a cut to `limit`, then the
    // encoder's tail.
    bool finish(std::uint64_t limit);

private:
    const VideoFormat& format_;
    StreamEncoder encoder_;
    VideoMuxer& muxer_;
    EncoderFault& fault_;
    Owned<SwrContext> resampler_;
    Owned<AVAudioFifo> queued_;
    Owned<AVFrame> frame_;
    std::vector<std::uint8_t> resampled_;
    std::uint64_t samples_in_file_ = 0;  // samples sent to the encoder
    int frame_samples_ = 0;
};

}  // namespace intro::host
