// Reads a video file back as the video tests look at it, through FFmpeg's
// own demuxers and decoders: its streams' shape, every frame's time, the
// pictures asked for as RGB, the sound as 48 kHz mono, the chapters. Also
// reads a PNG (FFmpeg decodes those too) and asks ffprobe.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/pc/vga_palette.h"

namespace intro::testing {

using host::Rgb;

struct DecodedVideo {
    AVRational frame_rate{};
    AVRational sample_aspect{};
    int width = 0, height = 0;
    double duration_s = 0;                 // from time 0 to the end of the stream that ends last
    std::vector<std::vector<Rgb>> frames;  // only those asked for, else empty
    std::vector<double> frame_times_s;
    std::vector<float> audio;  // 48 kHz mono, placed by timestamps from time 0
    double audio_end_s = 0;    // as the container states it, else as decoded
    std::vector<std::pair<double, std::string>> chapters;
    std::string video_codec, audio_codec;
};

inline std::vector<Rgb> to_rgb(const AVFrame& frame) {
    SwsContext* scaler =
        sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width, frame.height,
                       AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    if (frame.format == AV_PIX_FMT_YUV420P || frame.format == AV_PIX_FMT_YUV444P) {
        // As the file is tagged: BT.709, limited range.
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(scaler, coefficients, 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    std::vector<Rgb> rgb(static_cast<std::size_t>(frame.width * frame.height));
    std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(rgb.data())};
    const int stride[1] = {frame.width * 3};
    sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, out, stride);
    sws_freeContext(scaler);
    return rgb;
}

// Every picture as RGB with its width, in order, for a test that reads
// something off each one.
using PictureLook = std::function<void(const std::vector<Rgb>& picture, int width)>;

// Decodes the whole file; keeps the pictures of frames `keep_from` up to
// `keep_to` (exclusive); shows every picture to `look` if given.
inline DecodedVideo decode_video(const std::string& path, std::size_t keep_from = 0, std::size_t keep_to = 0,
                                 const PictureLook& look = {}) {
    DecodedVideo result;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return result;
    avformat_find_stream_info(format, nullptr);
    // An encoder's priming before time 0 (AAC's in a fragmented MP4, which
    // an edit list starts the track after) is not played: the file lasts
    // until its last stream ends.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream& stream = *format->streams[i];
        if (stream.start_time == AV_NOPTS_VALUE || stream.duration == AV_NOPTS_VALUE) continue;
        result.duration_s = std::max(
            result.duration_s, static_cast<double>(stream.start_time + stream.duration) * av_q2d(stream.time_base));
    }
    if (result.duration_s == 0) result.duration_s = static_cast<double>(format->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < format->nb_chapters; ++i) {
        const AVChapter& chapter = *format->chapters[i];
        const AVDictionaryEntry* title = av_dict_get(chapter.metadata, "title", nullptr, 0);
        result.chapters.emplace_back(static_cast<double>(chapter.start) * av_q2d(chapter.time_base),
                                     title ? title->value : "");
    }
    const int video_index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio_index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // MP4 ends its AAC track exactly in its edit list, while the decoder
    // gives out the whole last frame of 1024 samples.
    const AVStream* audio_stream = audio_index >= 0 ? format->streams[audio_index] : nullptr;
    const bool audio_end_stated = audio_stream && audio_stream->duration != AV_NOPTS_VALUE;
    if (audio_end_stated)
        result.audio_end_s =
            static_cast<double>(audio_stream->start_time + audio_stream->duration) * av_q2d(audio_stream->time_base);
    std::array<AVCodecContext*, 2> decoders{};
    for (std::size_t which = 0; which < decoders.size(); ++which) {
        const int index = which == 0 ? video_index : audio_index;
        if (index < 0) continue;
        const AVStream& stream = *format->streams[index];
        const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
        decoders[which] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[which], stream.codecpar);
        decoders[which]->pkt_timebase = stream.time_base;
        decoders[which]->thread_count = 0;
        avcodec_open2(decoders[which], codec, nullptr);
        (which == 0 ? result.video_codec : result.audio_codec) = codec->name;
    }
    if (video_index >= 0) {
        const AVStream& stream = *format->streams[video_index];
        result.frame_rate = stream.avg_frame_rate;
        result.sample_aspect = stream.codecpar->sample_aspect_ratio;
        result.width = stream.codecpar->width;
        result.height = stream.codecpar->height;
    }
    SwrContext* to_float = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto take = [&](std::size_t which) {
        const AVStream& stream = *format->streams[which == 0 ? video_index : audio_index];
        while (avcodec_receive_frame(decoders[which], frame) >= 0) {
            const double time_s = static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream.time_base);
            if (which == 0) {
                const std::size_t index = result.frame_times_s.size();
                result.frame_times_s.push_back(time_s);
                result.frames.emplace_back();
                const bool kept = index >= keep_from && index < keep_to;
                if (!kept && !look) continue;
                std::vector<Rgb> rgb = to_rgb(*frame);
                if (look) look(rgb, frame->width);
                if (kept) result.frames.back() = std::move(rgb);
                continue;
            }
            if (!to_float) {
                AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
                swr_alloc_set_opts2(&to_float, &mono, AV_SAMPLE_FMT_FLT, frame->sample_rate, &frame->ch_layout,
                                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
                swr_init(to_float);
            }
            // Samples before time 0 (an encoder's priming, which an edit
            // list starts the track after) are not played.
            std::vector<float> samples(static_cast<std::size_t>(frame->nb_samples));
            std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(samples.data())};
            swr_convert(to_float, out, frame->nb_samples, const_cast<const std::uint8_t**>(frame->extended_data),
                        frame->nb_samples);
            const long first = std::lround(time_s * frame->sample_rate);
            const long skipped = std::min<long>(std::max(-first, 0L), frame->nb_samples);
            const auto at = static_cast<std::size_t>(first + skipped);
            const auto kept = static_cast<std::size_t>(frame->nb_samples - skipped);
            if (result.audio.size() < at + kept) result.audio.resize(at + kept);
            std::copy(samples.begin() + skipped, samples.end(), result.audio.begin() + static_cast<long>(at));
            if (!audio_end_stated)
                result.audio_end_s =
                    std::max(result.audio_end_s, time_s + static_cast<double>(frame->nb_samples) / frame->sample_rate);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video_index || packet->stream_index == audio_index) {
            const std::size_t which = packet->stream_index == video_index ? 0 : 1;
            avcodec_send_packet(decoders[which], packet);
            take(which);
        }
        av_packet_unref(packet);
    }
    for (std::size_t which = 0; which < decoders.size(); ++which) {
        if (!decoders[which]) continue;
        avcodec_send_packet(decoders[which], nullptr);
        take(which);
        avcodec_free_context(&decoders[which]);
    }
    swr_free(&to_float);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return result;
}

// A sound file's samples as a player plays them, one after another from its
// first (after an encoder's priming, which the file says to leave out), at
// the file's own rate, as floats.
inline std::vector<float> decode_sound(const std::string& path, int& rate_hz) {
    std::vector<float> sound;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return sound;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&format);
        return sound;
    }
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
    decoder->pkt_timebase = format->streams[index]->time_base;
    avcodec_open2(decoder, codec, nullptr);
    rate_hz = decoder->sample_rate;
    SwrContext* to_float = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto take = [&] {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            if (!to_float) {
                AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
                swr_alloc_set_opts2(&to_float, &mono, AV_SAMPLE_FMT_FLT, frame->sample_rate, &frame->ch_layout,
                                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
                swr_init(to_float);
            }
            const std::size_t at = sound.size();
            sound.resize(at + static_cast<std::size_t>(frame->nb_samples));
            std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(sound.data() + at)};
            swr_convert(to_float, out, frame->nb_samples, const_cast<const std::uint8_t**>(frame->extended_data),
                        frame->nb_samples);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(decoder, packet);
            take();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    take();
    swr_free(&to_float);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return sound;
}

// A PNG's pixels, through the same decoders.
inline std::vector<Rgb> read_png_rgb(const std::string& path, int& width, int& height) {
    const DecodedVideo image = decode_video(path, 0, 1);
    width = image.width;
    height = image.height;
    return image.frames.empty() ? std::vector<Rgb>{} : image.frames[0];
}

inline double psnr_db(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    double squared = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (const auto component : {&Rgb::red, &Rgb::green, &Rgb::blue}) {
            const double d = static_cast<double>(a[i].*component) - static_cast<double>(b[i].*component);
            squared += d * d;
        }
    const double mean = squared / (3.0 * static_cast<double>(a.size()));
    return mean == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mean);
}

inline bool same_pixels(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const Rgb& p, const Rgb& q) {
               return p.red == q.red && p.green == q.green && p.blue == q.blue;
           });
}

// What ffprobe, the tool people check files with, says about a file.
inline std::string ffprobe(const std::string& path, const std::string& what) {
    const std::string command = "ffprobe -v error " + what + " -of default=noprint_wrappers=1 '" + path + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
    return out;
}

}  // namespace intro::testing
