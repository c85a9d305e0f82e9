// What each video file name ending is written as, and the settings of its
// encoders: the one place that knows the formats.
#pragma once
#include <string>

#include "platform/host/video/ffmpeg_handles.h"
#include "platform/host/video/video_settings.h"

namespace intro::host {

struct VideoFormat {
    const char* extension;
    const char* muxer;
    const char* video_codec;
    AVPixelFormat pixel_format;
    const char* audio_codec;
    // Matroska and WebM state the audio encoder's delay in the track
    // header; MP4 in an edit list.
    bool delay_in_track_header;
    // The picture is encoded in segments, each by an encoder of its own
    // (video_segments.h).
    bool segmented;
};

// The encoder's pixel format for `format` at `chroma` (RGB stays RGB).
AVPixelFormat picture_pixel_format(const VideoFormat& format, VideoChroma chroma);

// The format `named` ("mkv"), or else the one `path` ends in (any case);
// nullptr for none.
const VideoFormat* video_format_for(const std::string& path, const std::string& named);

// Empty when this build can write the format `path` names; else why not.
// The first format that can be asked for loads FFmpeg; every encoder opens
// after one has.
std::string video_format_problem(const std::string& path, const std::string& named);

// The picture's encoder context, before it is opened: size, rate, colours,
// key frames. `options` gets the encoder's private settings.
void set_up_picture_encoder(AVCodecContext& codec, const VideoFormat& format, const VideoSettings& settings,
                            FfmpegOptions& options);
// The sound's: 48 kHz mono at the encoder's first sample format.
void set_up_sound_encoder(AVCodecContext& codec, const AVCodec& encoder);
// The muxer's options for the header.
void set_up_muxer(const VideoFormat& format, FfmpegOptions& options);

}  // namespace intro::host
