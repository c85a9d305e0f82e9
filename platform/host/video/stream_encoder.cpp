/*
 * Runs one FFmpeg encoder from set-up to its last packet. The calls build on each other: allocate
 * makes the context, open starts it, attach gives the stream, and encode needs all three.
 */
#include "platform/host/video/stream_encoder.h"

#include "platform/host/video/video_timestamps.h"

namespace intro::host {

AVCodecContext* StreamEncoder::allocate(const char* name, bool global_header) {
    encoder_ = ffmpeg().avcodec_find_encoder_by_name(name);
    codec_.reset(encoder_ ? ffmpeg().avcodec_alloc_context3(encoder_) : nullptr);
    packet_.reset(ffmpeg().av_packet_alloc());
    if (!codec_ || !packet_) {
        fault_.record("setting up " + std::string(name), AVERROR(ENOMEM));
        return nullptr;
    }
    // Set before avcodec_open2, which is when the encoder reads its flags.
    if (global_header) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return codec_.get();
}

bool StreamEncoder::open(FfmpegOptions& options) {
    const int opened = ffmpeg().avcodec_open2(codec_.get(), encoder_, options.get());
    if (opened < 0) return fault_.record("opening the " + std::string(encoder_->name) + " encoder", opened);
    return true;
}

bool StreamEncoder::encode(const AVFrame* frame) {
    const int sent = ffmpeg().avcodec_send_frame(codec_.get(), frame);
    if (sent < 0) return fault_.record("encoding with " + std::string(encoder_->name), sent);
    for (;;) {
        const int received = ffmpeg().avcodec_receive_packet(codec_.get(), packet_.get());
        // One frame may yield no packet or several. EAGAIN means the encoder wants another frame,
        // EOF that a drain is complete; neither is a fault.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received < 0) return fault_.record("encoding with " + std::string(encoder_->name), received);
        stamp_packet(*packet_, *codec_, *stream_, format_.delay_in_track_header);
        const bool taken = sink_(*packet_);
        // The one packet is reused, so it is emptied even when the sink refused it.
        ffmpeg().av_packet_unref(packet_.get());
        if (!taken) return false;
    }
}

}  // namespace intro::host
