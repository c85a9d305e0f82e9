// FFmpeg's libraries, loaded when a video file is first asked for. They pull
// in every codec Debian builds (some 130 libraries and 25 MB of memory), so a
// show that writes no video never maps them. Their headers are used at build
// time only, for the functions' types and the sonames.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace intro::host {

// Every FFmpeg function the encoder calls, one entry each (the headers'
// inline ones, av_q2d and av_inv_q, need none), and the libraries' versions
// for --version. Laid out by hand, a line of entries at a time.
// clang-format off
#define INTRO_FFMPEG_FUNCTIONS(F)                                                                                      \
    F(av_audio_fifo_alloc) F(av_audio_fifo_free) F(av_audio_fifo_read) F(av_audio_fifo_size) F(av_audio_fifo_write)    \
    F(av_channel_layout_copy) F(av_channel_layout_default) F(av_dict_free) F(av_dict_set) F(av_frame_alloc)            \
    F(av_frame_free) F(av_frame_get_buffer) F(av_frame_make_writable) F(av_free) F(av_freep)                           \
    F(av_get_bytes_per_sample) F(av_log_set_level) F(av_malloc) F(av_mallocz) F(av_realloc_array) F(av_reduce)         \
    F(av_samples_set_silence) F(av_strerror) F(av_packet_alloc) F(av_packet_free) F(av_packet_rescale_ts)              \
    F(av_packet_move_ref) F(av_packet_unref) F(av_compare_ts) F(av_write_frame) F(avformat_init_output)                \
    F(av_new_packet) F(av_rescale_q) F(avcodec_alloc_context3) F(avcodec_find_encoder_by_name)                         \
    F(avcodec_free_context) F(avcodec_open2) F(avcodec_parameters_from_context) F(avcodec_receive_packet)              \
    F(avcodec_send_frame) F(av_interleaved_write_frame) F(av_write_trailer) F(avformat_alloc_output_context2)          \
    F(avformat_free_context) F(avformat_new_stream) F(avformat_write_header) F(avio_alloc_context)                     \
    F(avio_context_free) F(avio_flush) F(swr_alloc_set_opts2) F(swr_convert) F(swr_free) F(swr_get_out_samples)        \
    F(swr_init) F(sws_freeContext) F(sws_getCoefficients) F(sws_getContext) F(sws_scale) F(sws_setColorspaceDetails)   \
    F(avutil_version) F(swresample_version) F(swscale_version) F(avcodec_version) F(avformat_version)
// clang-format on

struct FfmpegLibrary {
// A member's declaration, not an expression: parentheses would protect nothing.
#define INTRO_FFMPEG_POINTER(name) decltype(&::name) name;  // NOLINT(bugprone-macro-parentheses)
    INTRO_FFMPEG_FUNCTIONS(INTRO_FFMPEG_POINTER)
#undef INTRO_FFMPEG_POINTER
};

// The five libraries by the sonames of the headers built against, so that
// the run loads the very versions whose types the table has.
inline constexpr const char* ffmpeg_sonames[] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

// The libraries, loaded on the first call and kept for the process's life;
// nullptr, with the loader's reason (naming the library) in `reason`, when
// they cannot be loaded.
const FfmpegLibrary* ffmpeg_library(std::string& reason);
// The table, for code that runs only after ffmpeg_library has loaded it (the
// format check before any encoder opens). Aborts when it cannot be loaded.
const FfmpegLibrary& ffmpeg();

}  // namespace intro::host
