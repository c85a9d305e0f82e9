// VP9 in segments. libvpx keeps a core and a half busy whatever its thread
// count, more work a frame than x264 spread over every core, so one encoder
// would make the WebM take several times the MP4's time. The picture is cut instead into
// segments of whole key-frame intervals, each beginning on a key frame (a
// chapter begins one too), each encoded by an encoder of its own on a pool
// of threads; their packets go to the muxer in order. A segment decodes on
// its own, so the stream is the same as one encoder's with its key frames
// there.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/video/encoder_fault.h"
#include "platform/host/video/job_queue.h"
#include "platform/host/video/stream_encoder.h"
#include "platform/host/video/video_muxer.h"
#include "platform/host/video/video_picture.h"

namespace intro::host {

// Sets up and opens an encoder for one segment, as the stream's was.
using SegmentEncoderOpener = std::function<bool(StreamEncoder& encoder)>;

class PictureSegments {
public:
    // Segments of at most `frames_per_segment` frames, on `workers` threads;
    // `frames_encoded` counts the frames their encoders have taken.
    PictureSegments(const VideoFormat& format, VideoMuxer& muxer, EncoderFault& fault, SegmentEncoderOpener opener,
                    std::uint64_t frames_per_segment, unsigned workers, std::atomic<std::uint64_t>& frames_encoded);
    ~PictureSegments();
    PictureSegments(const PictureSegments&) = delete;
    PictureSegments& operator=(const PictureSegments&) = delete;

    // The stream the packets belong to; starts the threads.
    void start(const AVStream& stream);
    // The file's next frame shows `picture`; `key`: a chapter begins with it.
    // From one thread, in order. Waits while every thread has work.
    bool add(std::shared_ptr<const SourcePicture> picture, bool key);
    // The last segment, and every packet written; false on a fault.
    bool finish();
    // On a fault (from any thread): the threads end without finishing their
    // segments, and finish() returns.
    void stop();

private:
    struct Segment {
        std::uint64_t index = 0;        // in the file's order
        std::uint64_t first_frame = 0;  // of the file
        std::vector<std::shared_ptr<const SourcePicture>> frames;
    };
    bool send_segment();
    void run_worker();
    bool encode(const Segment& segment, PictureDrawer& drawer, std::vector<Owned<AVPacket>>& packets);
    bool write_done(std::uint64_t index, std::vector<Owned<AVPacket>> packets);

    const VideoFormat& format_;
    VideoMuxer& muxer_;
    EncoderFault& fault_;
    SegmentEncoderOpener opener_;
    const AVStream* stream_ = nullptr;
    std::uint64_t frames_per_segment_;
    unsigned worker_count_;
    std::atomic<std::uint64_t>& frames_encoded_;
    JobQueue<Segment> segments_;
    std::vector<std::thread> workers_;

    // The adding thread's.
    Segment filling_;
    std::uint64_t next_frame_ = 0;
    std::uint64_t next_segment_ = 0;

    // Segments encoded out of turn wait here for those before them.
    std::mutex done_lock_, write_lock_;
    std::map<std::uint64_t, std::vector<Owned<AVPacket>>> done_;
    std::uint64_t next_to_write_ = 0;
    std::condition_variable all_written_;
    bool stopped_ = false;
};

}  // namespace intro::host
