// The muxer of a video file, writing into its OutputFile: the streams, the
// header with the tags and chapters, packets from any encoding thread put in
// time order, and the index.
#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/output_file.h"
#include "platform/host/video/encoder_fault.h"
#include "platform/host/video/ffmpeg_handles.h"
#include "platform/host/video/video_formats.h"
#include "platform/host/video/video_settings.h"

namespace intro::host {

class VideoMuxer {
public:
    VideoMuxer(OutputFile& file, EncoderFault& fault) : file_(file), fault_(fault) {}
    VideoMuxer(const VideoMuxer&) = delete;
    VideoMuxer& operator=(const VideoMuxer&) = delete;
    // What the muxer still buffers is dropped: a file not finished is not kept.
    ~VideoMuxer();

    // The context for `format`, with `tags` for the file; false with the
    // fault recorded.
    bool open(const VideoFormat& format, const MediaTags& tags);
    // Encoders set this flag before they open when the format wants it.
    bool wants_global_header() const;
    // A stream for an opened encoder; nullptr with the fault recorded.
    AVStream* add_stream(const AVCodecContext& codec, const std::string& what);
    // The settings' subtitles as streams of the format's text (none where
    // it has none), before the header.
    bool add_subtitle_streams(const VideoSettings& settings);
    // The header, once every stream is added, with the settings' chapters
    // between its start and end ticks on the file's clock.
    bool start(const VideoSettings& settings);
    // One encoded packet, stamped for its stream; from any thread.
    bool write(AVPacket& packet);
    // The packets still held, then the index. The encoding threads have
    // stopped.
    bool finish();

private:
    static int write_to_file(void* opaque, std::uint8_t* bytes, int size);
    static std::int64_t seek_in_file(void* opaque, std::int64_t offset, int whence);
    AVIOContext* file_io();
    bool add_chapters(VideoChapters chapters, std::uint64_t start_tick, std::uint64_t end_tick);
    bool write_in_order(bool all);
    bool queue_subtitles(const VideoSettings& settings);
    bool is_subtitles(int stream) const;

    // A subtitle stream and the language of its texts.
    struct Subtitles {
        int stream;
        bool english;
    };
    std::vector<Subtitles> subtitles_;

    OutputFile& file_;
    EncoderFault& fault_;
    const VideoFormat* format_ = nullptr;
    AVFormatContext* context_ = nullptr;
    // Packets wait, a queue a stream, until every stream has one: the
    // earliest goes first. The encoders run at their own paces (VP9's
    // segments arrive many seconds at a time); the file is in time order.
    // The subtitles are queued whole before the first packet, and a stream
    // of them that has run out holds nothing back.
    std::mutex lock_;
    std::vector<std::deque<Owned<AVPacket>>> waiting_;
};

}  // namespace intro::host
