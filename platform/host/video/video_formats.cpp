#include "platform/host/video/video_formats.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/host/video/encoder.h"
#include "platform/host/video/video_timestamps.h"

namespace intro::host {

namespace {

using enum MediaKind;

// The lossless video keeps the scaled picture as RGB, so that it decodes to
// the very pixels shown; so do the lossless sound files with the chip's
// samples. Vorbis and MP3 take 48 kHz as the video's sound does, Opus needs it.
constexpr VideoFormat formats[] = {
    {.extension = ".mp4",
     .muxer = "mp4",
     .kind = video,
     .video_codec = "libx264",
     .pixel_format = AV_PIX_FMT_YUV420P,
     .audio_codec = "aac",
     .subtitle_codec = AV_CODEC_ID_MOV_TEXT},
    {.extension = ".webm",
     .muxer = "webm",
     .kind = video,
     .video_codec = "libvpx-vp9",
     .pixel_format = AV_PIX_FMT_YUV420P,
     .audio_codec = "libopus",
     .delay_in_track_header = true,
     .segmented = true,
     .subtitle_codec = AV_CODEC_ID_WEBVTT,
     .english_subtitles_only = true},
    {.extension = ".mkv",
     .muxer = "matroska",
     .kind = video,
     .video_codec = "ffv1",
     .pixel_format = AV_PIX_FMT_0RGB32,
     .audio_codec = "flac",
     .delay_in_track_header = true,
     .subtitle_codec = AV_CODEC_ID_SUBRIP},
    {.extension = ".gif",
     .muxer = "gif",
     .kind = clip,
     .video_codec = "gif",
     .pixel_format = AV_PIX_FMT_PAL8,
     .audio_codec = nullptr},
    {.extension = ".apng",
     .muxer = "apng",
     .kind = clip,
     .video_codec = "apng",
     .pixel_format = AV_PIX_FMT_PAL8,
     .audio_codec = nullptr},
    {.extension = ".webp",
     .muxer = "webp",
     .kind = clip,
     .video_codec = "libwebp_anim",
     .pixel_format = AV_PIX_FMT_RGB32,
     .audio_codec = nullptr},
    {.extension = ".flac",
     .muxer = "flac",
     .kind = sound,
     .video_codec = nullptr,
     .pixel_format = AV_PIX_FMT_NONE,
     .audio_codec = "flac",
     .chip_rate = true},
    {.extension = ".wav",
     .muxer = "wav",
     .kind = sound,
     .video_codec = nullptr,
     .pixel_format = AV_PIX_FMT_NONE,
     .audio_codec = "pcm_s16le",
     .chip_rate = true},
    {.extension = ".ogg",
     .muxer = "ogg",
     .kind = sound,
     .video_codec = nullptr,
     .pixel_format = AV_PIX_FMT_NONE,
     .audio_codec = "libvorbis"},
    {.extension = ".opus",
     .muxer = "opus",
     .kind = sound,
     .video_codec = nullptr,
     .pixel_format = AV_PIX_FMT_NONE,
     .audio_codec = "libopus"},
    {.extension = ".mp3",
     .muxer = "mp3",
     .kind = sound,
     .video_codec = nullptr,
     .pixel_format = AV_PIX_FMT_NONE,
     .audio_codec = "libmp3lame"},
};

// The endings a kind of file may have, for the complaint about another.
std::string endings(std::initializer_list<MediaKind> kinds, bool bare) {
    std::string list;
    std::vector<const char*> found;
    for (const VideoFormat& format : formats)
        if (std::find(kinds.begin(), kinds.end(), format.kind) != kinds.end()) found.push_back(format.extension);
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i > 0) list += i + 1 == found.size() ? " or " : ", ";
        list += bare ? found[i] + 1 : found[i];
    }
    return list;
}

// The encoders' settings. H.264 at CRF 12 keeps the half-block edges sharp
// even where every block changes colour on every tick; "faster" spends its
// time better than "veryfast" on such content (smaller files at the same
// quality). Of its steps, sub-pixel refinement (subme 4) and the macroblock
// tree took most of the time on the show and saved least: without them the
// whole show takes a third less processor time and a tenth less wall time,
// for a file 5% larger.
//
// VP9 in the mode libvpx made for screen content. Its guide's advice for
// files (the good deadline at its fastest speed, 5) gave the smaller file
// (11.8 MB against the MP4's 17.3 MB over the first 2000 ticks) for five
// times x264's processor time, 3.5 times the MP4's wall time on every core;
// libvpx takes no speed above 5 at that deadline and no screen tools at it.
// At the realtime deadline its screen tuning codes the text and the flat
// colours for less: speed 6 at CRF 16 gives 16.9 MB at the MP4's quality
// (46.6 dB against the lossless file) in 1.3 times x264's processor time,
// so that the WebM takes no more than the MP4's time however busy the
// machine. Speed 5 makes 14.0 MB at 47.3 dB, but in twice x264's processor
// time: 1.4 to 2 times the MP4's wall time as the machine's load rises.
// Constant quality (no bit rate); two tile columns for the decoders'
// threads; no frames looked ahead, which that deadline does not use, and so
// no second pass. Its segments (video_segments.h) are its threads, an
// encoder each with one.
struct CodecOption {
    const char* codec;
    const char* key;
    const char* value;
};

constexpr CodecOption codec_options[] = {
    {"libx264", "preset", "faster"},
    {"libx264", "crf", "12"},
    {"libx264", "x264-params", "subme=2:mbtree=0"},
    // A chapter's key frame is an IDR frame, where a player can start.
    {"libx264", "forced-idr", "1"},
    {"libvpx-vp9", "deadline", "realtime"},
    {"libvpx-vp9", "cpu-used", "6"},
    {"libvpx-vp9", "tune-content", "screen"},
    {"libvpx-vp9", "tile-columns", "1"},
    {"libvpx-vp9", "lag-in-frames", "0"},
    {"libvpx-vp9", "crf", "16"},
    {"libvpx-vp9", "b", "0"},
    // FFV1: every frame a key frame, so that an editor cuts anywhere (and
    // the file is smaller than with its states carried over); its slices
    // are coded on threads of their own.
    {"ffv1", "level", "3"},
    {"ffv1", "slices", "16"},
    {"ffv1", "g", "1"},
    // A clip's WebP keeps every pixel, as the GIF and the APNG do.
    {"libwebp_anim", "lossless", "1"},
};

constexpr std::int64_t audio_bit_rate = 128000;
// A key frame every two seconds or so, for seeking in players and browsers.
constexpr int key_frame_seconds = 2;

bool ends_with_ignoring_case(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

}  // namespace

AVPixelFormat picture_pixel_format(const VideoFormat& format, VideoChroma chroma) {
    if (format.pixel_format == AV_PIX_FMT_YUV420P && chroma == VideoChroma::full_444) return AV_PIX_FMT_YUV444P;
    return format.pixel_format;
}

const VideoFormat* video_format_for(const std::string& path, const std::string& named,
                                    std::initializer_list<MediaKind> kinds) {
    for (const VideoFormat& format : formats) {
        if (std::find(kinds.begin(), kinds.end(), format.kind) == kinds.end()) continue;
        if (named.empty() ? ends_with_ignoring_case(path, format.extension) : named == format.extension + 1)
            return &format;
    }
    return nullptr;
}

std::string video_format_problem(const std::string& path, const std::string& named,
                                 std::initializer_list<MediaKind> kinds) {
    const VideoFormat* format = video_format_for(path, named, kinds);
    const char* what = *kinds.begin() == sound ? "sound" : "video";
    if (!format && !named.empty())
        return std::string("unknown ") + what + " format '" + named + "' (" + endings(kinds, true) + ")";
    if (!format) return std::string("unknown ") + what + " format (the name must end in " + endings(kinds, false) + ")";
    std::string reason;
    const FfmpegLibrary* loaded = ffmpeg_library(reason);
    if (!loaded) return "cannot load FFmpeg: " + reason;
    for (const char* codec : {format->video_codec, format->audio_codec})
        if (codec && !loaded->avcodec_find_encoder_by_name(codec))
            return std::string("this FFmpeg has no ") + codec + " encoder";
    return {};
}

std::string check_video_path(const std::string& path, const std::string& format_name) {
    const std::string problem = video_format_problem(path, format_name, {video, clip});
    return problem.empty() ? problem : path + ": " + problem;
}

void set_up_picture_encoder(AVCodecContext& codec, const VideoFormat& format, const VideoSettings& settings,
                            FfmpegOptions& options) {
    codec.width = video_base_width * settings.scale;
    codec.height = video_base_height * settings.scale;
    codec.pix_fmt = picture_pixel_format(format, settings.chroma);
    codec.sample_aspect_ratio = {1, 1};
    codec.time_base = time_base_of(frame_length(settings.frame_rate));
    codec.framerate = av_inv_q(codec.time_base);
    codec.gop_size = static_cast<int>(key_frame_seconds * av_q2d(codec.framerate));
    // VP9's segments run side by side, an encoder a core.
    codec.thread_count = format.segmented ? 1 : 0;
    if (codec.pix_fmt == AV_PIX_FMT_YUV420P || codec.pix_fmt == AV_PIX_FMT_YUV444P) {
        codec.colorspace = AVCOL_SPC_BT709;
        codec.color_primaries = AVCOL_PRI_BT709;
        codec.color_trc = AVCOL_TRC_BT709;
        codec.color_range = AVCOL_RANGE_MPEG;
    }
    for (const CodecOption& option : codec_options)
        if (std::strcmp(option.codec, format.video_codec) == 0) options.set(option.key, option.value);
    if (std::strcmp(format.video_codec, "libx264") == 0)
        options.set("profile", settings.chroma == VideoChroma::full_444 ? "high444" : "high");
}

void set_up_sound_encoder(AVCodecContext& codec, const AVCodec& encoder, const VideoFormat& format) {
    const std::uint32_t rate_hz = format.chip_rate ? opl_sample_rate_hz : video_audio_rate_hz;
    codec.sample_rate = static_cast<int>(rate_hz);
    codec.sample_fmt = format.chip_rate      ? AV_SAMPLE_FMT_S16
                       : encoder.sample_fmts ? encoder.sample_fmts[0]
                                             : AV_SAMPLE_FMT_S16;
    ffmpeg().av_channel_layout_default(&codec.ch_layout, 1);
    codec.bit_rate = audio_bit_rate;
    codec.time_base = {1, static_cast<int>(rate_hz)};
}

void set_up_muxer(const VideoFormat& format, const VideoSettings& settings, FfmpegOptions& options) {
    // A clip loops for ever, and its last frame lasts to the clip's end:
    // a GIF counts in hundredths, its delays the differences of the frames'
    // times rounded to them, so that the clip keeps the show's time.
    if (format.kind == clip) {
        options.set(std::strcmp(format.muxer, "apng") == 0 ? "plays" : "loop", "0");
        const EventLength frame = frame_length(settings.frame_rate);
        const std::uint64_t frames =
            video_frames_for_ticks(settings.frame_rate, settings.end_tick - settings.start_tick);
        if (std::strcmp(format.muxer, "gif") == 0 && frames > 0) {
            const EventLength hundredth = length_at_rate(100);
            const std::uint64_t last_delay = convert_events(frame, frames, hundredth, Rounding::nearest) -
                                             convert_events(frame, frames - 1, hundredth, Rounding::nearest);
            options.set("final_delay", std::to_string(last_delay).c_str());
        }
        if (std::strcmp(format.muxer, "apng") == 0) {
            const AVRational length = time_base_of(frame);
            options.set("final_delay", (std::to_string(length.num) + "/" + std::to_string(length.den)).c_str());
        }
    }
    // MP4 in fragments, a key frame's interval each, behind an index that
    // comes first: players start before the file is loaded, as with a
    // faststart file, and a pipe can take it. A faststart file would also
    // need the chapters as a QuickTime text track, which readers take for a
    // data stream that stream copies refuse; here they are only the
    // chapter list (chpl), added once the muxer is set up (video_muxer).
    // The index waits for the first fragment, so that it holds the edit
    // lists that start the picture and the sound at 0 exactly.
    if (std::strcmp(format.muxer, "mp4") == 0) options.set("movflags", "+frag_keyframe+delay_moov+default_base_moof");
}

}  // namespace intro::host
