// What each file name ending is written as, and the settings of its
// encoders: the one place that knows the formats of the video files, the
// short clips and the sound files.
#pragma once
#include <initializer_list>
#include <string>

#include "platform/host/video/ffmpeg_handles.h"
#include "platform/host/video/video_settings.h"

namespace intro::host {

enum class MediaKind {
    video,  // --video FILE: picture and sound
    clip,   // --video clip.gif: a looping picture without sound
    sound,  // --audio FILE: the music alone
};

struct VideoFormat {
    const char* extension = nullptr;
    const char* muxer = nullptr;
    MediaKind kind = MediaKind::video;
    const char* video_codec = nullptr;  // nullptr: no picture
    AVPixelFormat pixel_format = AV_PIX_FMT_NONE;
    const char* audio_codec = nullptr;  // nullptr: no sound
    // Matroska and WebM state the audio encoder's delay in the track
    // header; MP4 in an edit list.
    bool delay_in_track_header = false;
    // The picture is encoded in segments, each by an encoder of its own
    // (video_segments.h).
    bool segmented = false;
    // The sound at the chip's own rate, its very samples (as the WAV has
    // them); else resampled to 48 kHz.
    bool chip_rate = false;
    // The typed words as text streams, Finnish and English (WebM takes one
    // language, the English); none for AV_CODEC_ID_NONE.
    AVCodecID subtitle_codec = AV_CODEC_ID_NONE;
    bool english_subtitles_only = false;
};

// The encoder's pixel format for `format` at `chroma` (RGB stays RGB).
AVPixelFormat picture_pixel_format(const VideoFormat& format, VideoChroma chroma);

// The format of `kinds` named `named` ("mkv"), or else the one `path` ends
// in (any case); nullptr for none.
const VideoFormat* video_format_for(const std::string& path, const std::string& named,
                                    std::initializer_list<MediaKind> kinds);

// Empty when this build can write the format of `kinds` that `path` names;
// else why not. The first format that can be asked for loads FFmpeg; every
// encoder opens after one has.
std::string video_format_problem(const std::string& path, const std::string& named,
                                 std::initializer_list<MediaKind> kinds);

// The picture's encoder context, before it is opened: size, rate, colours,
// key frames. `options` gets the encoder's private settings.
void set_up_picture_encoder(AVCodecContext& codec, const VideoFormat& format, const VideoSettings& settings,
                            FfmpegOptions& options);
// The sound's: mono, at 48 kHz or the chip's rate, in the encoder's first
// sample format (16 bits at the chip's rate).
void set_up_sound_encoder(AVCodecContext& codec, const AVCodec& encoder, const VideoFormat& format);
// The muxer's options for the header.
void set_up_muxer(const VideoFormat& format, const VideoSettings& settings, FfmpegOptions& options);

}  // namespace intro::host
