// One encoder of a video file: frames in, packets out, stamped for the
// stream they belong to and handed on (to the muxer, or to a segment's
// list of packets).
#pragma once
#include <functional>
#include <string>

#include "platform/host/video/encoder_fault.h"
#include "platform/host/video/ffmpeg_handles.h"
#include "platform/host/video/video_formats.h"

namespace intro::host {

// Takes a stamped packet (its data may be moved out); false stops encoding.
using PacketSink = std::function<bool(AVPacket&)>;

class StreamEncoder {
public:
    StreamEncoder(const VideoFormat& format, EncoderFault& fault, PacketSink sink)
        : format_(format), fault_(fault), sink_(std::move(sink)) {}

    // The context of encoder `name`, for the caller to set up; nullptr with
    // the fault recorded. `global_header`: the muxer wants the codec's
    // set-up in the stream's header rather than in the first packet.
    AVCodecContext* allocate(const char* name, bool global_header);
    // Opens it with `options`; false with the fault recorded.
    bool open(FfmpegOptions& options);
    // The stream its packets are stamped for, before the first frame.
    void attach(const AVStream& stream) { stream_ = &stream; }
    // One frame; nullptr drains the encoder at the end.
    bool encode(const AVFrame* frame);

    AVCodecContext& context() { return *codec_; }

private:
    const VideoFormat& format_;
    EncoderFault& fault_;
    PacketSink sink_;
    const AVCodec* encoder_ = nullptr;
    Owned<AVCodecContext> codec_;
    Owned<AVPacket> packet_;
    const AVStream* stream_ = nullptr;
};

}  // namespace intro::host
