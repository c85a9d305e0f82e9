// The muxer of a video file, writing into its OutputFile: the streams, the
// header, packets from any encoding thread, the chapters and the index.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/output_file.h"
#include "platform/host/video/encoder_fault.h"
#include "platform/host/video/ffmpeg_handles.h"
#include "platform/host/video/video_formats.h"

namespace intro::host {

// (tick, title): a chapter from that tick to the next one's.
using VideoChapters = std::vector<std::pair<std::uint64_t, std::string>>;

class VideoMuxer {
public:
    VideoMuxer(OutputFile& file, EncoderFault& fault) : file_(file), fault_(fault) {}
    VideoMuxer(const VideoMuxer&) = delete;
    VideoMuxer& operator=(const VideoMuxer&) = delete;
    // What the muxer still buffers is dropped: a file not finished is not kept.
    ~VideoMuxer();

    // The context for `format`; false with the fault recorded.
    bool open(const VideoFormat& format);
    // Encoders set this flag before they open when the format wants it.
    bool wants_global_header() const;
    // A stream for an opened encoder; nullptr with the fault recorded.
    AVStream* add_stream(const AVCodecContext& codec, const std::string& what);
    // The header, once every stream is added.
    bool start();
    // One encoded packet, stamped for its stream; from any thread.
    bool write(AVPacket& packet);
    // The chapters between `start_tick` and `end_tick` (exclusive), in time
    // order, on the file's clock; then the index. The encoding threads have
    // stopped.
    bool finish(VideoChapters chapters, std::uint64_t start_tick, std::uint64_t end_tick);

private:
    static int write_to_file(void* opaque, std::uint8_t* bytes, int size);
    static std::int64_t seek_in_file(void* opaque, std::int64_t offset, int whence);
    static int read_from_file(void* opaque, std::uint8_t* bytes, int size);
    static std::int64_t seek_reading(void* opaque, std::int64_t offset, int whence);
    static int open_to_read_back(AVFormatContext* format, AVIOContext** io, const char*, int flags, AVDictionary**);
    static int close_read_back(AVFormatContext*, AVIOContext* io);
    AVIOContext* file_io(bool writing);
    void add_chapters(VideoChapters chapters, std::uint64_t start_tick, std::uint64_t end_tick);

    OutputFile& file_;
    EncoderFault& fault_;
    const VideoFormat* format_ = nullptr;
    AVFormatContext* context_ = nullptr;
    std::mutex lock_;                // both encoding threads write packets, and so the file
    std::uint64_t read_back_at_ = 0;  // where the muxer reads the file back (MP4's index moved to the front)
};

}  // namespace intro::host
