// One encoder of a video file and its stream: frames in, packets stamped
// and handed to the muxer.
#pragma once
#include <string>

#include "platform/host/video/encoder_fault.h"
#include "platform/host/video/ffmpeg_handles.h"
#include "platform/host/video/video_formats.h"
#include "platform/host/video/video_muxer.h"

namespace intro::host {

class StreamEncoder {
public:
    StreamEncoder(const VideoFormat& format, VideoMuxer& muxer, EncoderFault& fault)
        : format_(format), muxer_(muxer), fault_(fault) {}

    // The context of encoder `name`, for the caller to set up; nullptr with
    // the fault recorded.
    AVCodecContext* allocate(const char* name);
    // Opens it and adds its stream, `what` naming it in faults ("the
    // picture"); false with the fault recorded.
    bool open(FfmpegOptions& options, const std::string& what);
    // One frame; nullptr drains the encoder at the end.
    bool encode(const AVFrame* frame);

    AVCodecContext& context() { return *codec_; }
    AVStream& stream() { return *stream_; }

private:
    const VideoFormat& format_;
    VideoMuxer& muxer_;
    EncoderFault& fault_;
    const AVCodec* encoder_ = nullptr;
    Owned<AVCodecContext> codec_;
    Owned<AVPacket> packet_;
    AVStream* stream_ = nullptr;
};

}  // namespace intro::host
