/*
 * Turns 16-bit mono samples into encoded audio of an exact length. After open(), resample()
 * converts samples to the encoder's format and puts them in the queue_d FIFO, and encode_queued()
 * takes them out a frame at a time as the caller's limit rises. samples_in_file_ links the two
 * ends: it is both the next frame's timestamp and the measure of how much is still owed. finish()
 * comes last, since it drains the resampler and the encoder.
 */
#include "platform/host/video/video_sound.h"

#include <algorithm>
#include <iterator>

#include "platform/host/video/encoder.h"

namespace intro::host {

namespace {

// An encoder that takes frames of any length gets them this long.
constexpr int any_frame_samples = 4096;

}  // namespace

bool VideoSound::open() {
    AVCodecContext* made = encoder_.allocate(format_.audio_codec, muxer_.wants_global_header());
    if (!made) return false;
    AVCodecContext& c = *made;
    set_up_sound_encoder(c, *c.codec, format_);
    FfmpegOptions options;
    if (!encoder_.open(options)) return false;
    const AVStream* stream = muxer_.add_stream(c, "the sound");
    if (!stream) return false;
    encoder_.attach(*stream);

    // Read after the encoder is opened, because FFmpeg sets frame_size then; 0 means that it takes
    // frames of any length.
    frame_samples_ = c.frame_size > 0 ? c.frame_size : any_frame_samples;
    frame_.reset(ffmpeg().av_frame_alloc());
    if (!frame_) return fault_.record("allocating a frame", AVERROR(ENOMEM));
    frame_->format = c.sample_fmt;
    frame_->sample_rate = c.sample_rate;
    frame_->nb_samples = frame_samples_;
    ffmpeg().av_channel_layout_copy(&frame_->ch_layout, &c.ch_layout);
    const int allocated = ffmpeg().av_frame_get_buffer(frame_.get(), 0);
    if (allocated < 0) return fault_.record("allocating a frame", allocated);

    // One channel, with room for four frames to begin with; the FIFO grows when a write needs
    // more.
    queued_.reset(ffmpeg().av_audio_fifo_alloc(c.sample_fmt, 1, frame_samples_ * 4));
    if (!queued_) return fault_.record("allocating the sound queue", AVERROR(ENOMEM));
    // resampler_ stays null here, which is how resample() knows to queue the samples unconverted.
    if (format_.chip_rate) return true;

    // The chip's true rate is 105 MHz / (88 x 24), 49715.9 Hz; giving the
    // resampler both rates times 88 x 24 keeps that ratio exact over the
    // whole show.
    SwrContext* resampler = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    // Output rate and format come first, input second. Only the ratio matters: 48000 / 49715.9,
    // about 0.9655 samples out for each one in.
    const int set = ffmpeg().swr_alloc_set_opts2(
        &resampler, &mono, c.sample_fmt, static_cast<int>(video_audio_rate_hz * chip_sample_rate_hz.denominator), &mono,
        AV_SAMPLE_FMT_S16, static_cast<int>(chip_sample_rate_hz.numerator), 0, nullptr);
    resampler_.reset(resampler);
    if (set < 0) return fault_.record("setting up the resampler", set);
    const int started = ffmpeg().swr_init(resampler_.get());
    if (started < 0) return fault_.record("setting up the resampler", started);
    return true;
}

// With frames of 1024 and a limit of 2500, a call that is not final sends the frames at 0 and 1024
// and leaves the other 452 samples for later. A final call sends those 452 as a short frame; if
// only 300 are queued, 148 of silence follow them. Samples queued beyond the limit stay unsent.
bool VideoSound::encode_queued(std::uint64_t limit, bool final) {
    const AVCodecContext& c = encoder_.context();
    while (samples_in_file_ < limit) {
        const std::uint64_t left = limit - samples_in_file_;
        const int wanted = static_cast<int>(std::min(left, static_cast<std::uint64_t>(frame_samples_)));
        const int available = ffmpeg().av_audio_fifo_size(queued_.get());
        if (!final && (wanted < frame_samples_ || available < wanted)) return true;
        // The encoder may still refer to the samples of the frame before, so they must not be
        // overwritten in place.
        const int made = ffmpeg().av_frame_make_writable(frame_.get());
        if (made < 0) return fault_.record("allocating a frame", made);
        const int taken = ffmpeg().av_audio_fifo_read(queued_.get(), reinterpret_cast<void**>(frame_->data),
                                                      std::min(wanted, available));
        if (taken < wanted) ffmpeg().av_samples_set_silence(frame_->data, taken, wanted - taken, 1, c.sample_fmt);
        frame_->nb_samples = wanted;
        // The position of the frame's first sample, so it is taken before samples_in_file_ moves
        // on.
        frame_->pts = static_cast<std::int64_t>(samples_in_file_);
        samples_in_file_ += static_cast<std::uint64_t>(wanted);
        if (!encoder_.encode(frame_.get())) return false;
    }
    return true;
}

bool VideoSound::resample(const std::int16_t* samples, std::uint64_t count) {
    static const std::int16_t silence[4096] = {};
    const AVSampleFormat format = encoder_.context().sample_fmt;
    if (!resampler_) {
        // At the chip's rate the samples go in as they are; its tail is none.
        while (count > 0) {
            // Real samples are cut to the length of the silence array too, so one loop serves
            // both; for silence the same array is sent again each time.
            const int chunk = static_cast<int>(std::min<std::uint64_t>(count, std::size(silence)));
            void* in = const_cast<std::int16_t*>(samples ? samples : silence);
            if (ffmpeg().av_audio_fifo_write(queued_.get(), &in, chunk) < chunk)
                return fault_.record("queueing the sound", AVERROR(ENOMEM));
            count -= static_cast<std::uint64_t>(chunk);
            if (samples) samples += chunk;
        }
        return true;
    }
    // A count of 10000 goes in as 4096, 4096 and 1808. The test is at the end so that a count of 0
    // still runs once: it passes a null input, which makes swr_convert give out the samples it was
    // holding back.
    do {
        const int chunk = static_cast<int>(std::min<std::uint64_t>(count, std::size(silence)));
        // An upper bound that includes samples still held in the resampler; the number really made
        // is converted, and only that many are queued.
        const int out_capacity = ffmpeg().swr_get_out_samples(resampler_.get(), chunk);
        resampled_.resize(static_cast<std::size_t>(out_capacity) *
                          static_cast<std::size_t>(ffmpeg().av_get_bytes_per_sample(format)));
        std::uint8_t* out = resampled_.data();
        const auto* in = reinterpret_cast<const std::uint8_t*>(samples ? samples : silence);
        const int converted = ffmpeg().swr_convert(resampler_.get(), &out, out_capacity, count ? &in : nullptr, chunk);
        if (converted < 0) return fault_.record("resampling the sound", converted);
        if (ffmpeg().av_audio_fifo_write(queued_.get(), reinterpret_cast<void**>(&out), converted) < converted)
            return fault_.record("queueing the sound", AVERROR(ENOMEM));
        count -= static_cast<std::uint64_t>(chunk);
        if (samples) samples += chunk;
    } while (count > 0);
    return true;
}

// The order matters: the resampler's tail must be queued before the final frames are cut, and the
// null frame that drains the encoder must follow the last of them.
bool VideoSound::finish(std::uint64_t limit) {
    return resample(nullptr, 0) && encode_queued(limit, true) && encoder_.encode(nullptr);
}

}  // namespace intro::host
