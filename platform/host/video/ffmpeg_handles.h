// Owners of FFmpeg's handles, so that every path out of a function, early
// returns and faults included, frees what it made. Each frees through the
// loaded table (ffmpeg_library.h).
#pragma once
#include <memory>

#include "platform/host/video/ffmpeg_library.h"

namespace intro::host {

struct FfmpegFree {
    void operator()(AVPacket* packet) const { ffmpeg().av_packet_free(&packet); }
    void operator()(AVFrame* frame) const { ffmpeg().av_frame_free(&frame); }
    void operator()(AVCodecContext* codec) const { ffmpeg().avcodec_free_context(&codec); }
    void operator()(SwsContext* scaler) const { ffmpeg().sws_freeContext(scaler); }
    void operator()(SwrContext* resampler) const { ffmpeg().swr_free(&resampler); }
    void operator()(AVAudioFifo* fifo) const { ffmpeg().av_audio_fifo_free(fifo); }
    // A context of avio_alloc_context, with the buffer it holds now.
    void operator()(AVIOContext* io) const {
        ffmpeg().av_freep(&io->buffer);
        ffmpeg().avio_context_free(&io);
    }
};

template <typename Handle>
using Owned = std::unique_ptr<Handle, FfmpegFree>;

// Options for an encoder or a muxer. FFmpeg takes out those it used.
class FfmpegOptions {
public:
    FfmpegOptions() = default;
    FfmpegOptions(const FfmpegOptions&) = delete;
    FfmpegOptions& operator=(const FfmpegOptions&) = delete;
    ~FfmpegOptions() { ffmpeg().av_dict_free(&options_); }

    void set(const char* key, const char* value) { ffmpeg().av_dict_set(&options_, key, value, 0); }
    AVDictionary** get() { return &options_; }

private:
    AVDictionary* options_ = nullptr;
};

}  // namespace intro::host
