/*
 * Encodes pictures on several threads at once and still writes the packets in file order. One
 * thread calls start(), then add() for each frame, then finish(); add() gathers pictures in
 * filling_ and queues them a segment at a time. A worker encodes a segment into packets held in
 * memory and leaves them in done_ under its index, and whichever worker holds write_lock_ writes
 * those whose turn has come. stop() closes the queue and wakes finish(), after a fault and at the
 * normal end alike.
 */
#include "platform/host/video/video_segments.h"

#include <utility>

namespace intro::host {

PictureSegments::PictureSegments(const VideoFormat& format, VideoMuxer& muxer, EncoderFault& fault,
                                 SegmentEncoderOpener opener, std::uint64_t frames_per_segment, unsigned workers,
                                 std::atomic<std::uint64_t>& frames_encoded)
    : format_(format),
      muxer_(muxer),
      fault_(fault),
      opener_(std::move(opener)),
      frames_per_segment_(frames_per_segment),
      worker_count_(workers),
      frames_encoded_(frames_encoded),
      segments_(workers) {}

// Joins the threads left when finish() was not called or returned early: a std::thread destroyed
// while joinable ends the program.
PictureSegments::~PictureSegments() {
    stop();
    for (std::thread& worker : workers_)
        if (worker.joinable()) worker.join();
}

void PictureSegments::start(const AVStream& stream) {
    // Set before the first thread exists, so the workers read it without a lock.
    stream_ = &stream;
    for (unsigned i = 0; i < worker_count_; ++i) workers_.emplace_back([this] { run_worker(); });
}

void PictureSegments::stop() {
    segments_.close();
    // Under the lock, so that finish() cannot find stopped_ false, miss the notification and then
    // sleep. The caller must not hold done_lock_.
    std::lock_guard lock(done_lock_);
    stopped_ = true;
    all_written_.notify_all();
}

bool PictureSegments::add(std::shared_ptr<const SourcePicture> picture, bool key) {
    // An empty filling_ is not sent, so a key right after a cut makes no empty segment. With 128
    // frames a segment and a key at frame 200, segments begin at 0, 128 and 200.
    if ((key || filling_.frames.size() == frames_per_segment_) && !filling_.frames.empty() && !send_segment())
        return false;
    if (filling_.frames.empty()) filling_.first_frame = next_frame_;
    filling_.frames.push_back(std::move(picture));
    ++next_frame_;
    return true;
}

bool PictureSegments::send_segment() {
    // The index is used up even if push() refuses the segment; finish() then needs stopped_ to end
    // its wait.
    filling_.index = next_segment_++;
    const bool sent = segments_.push(std::move(filling_));
    filling_ = Segment{};
    return sent;
}

bool PictureSegments::finish() {
    if (!filling_.frames.empty() && !send_segment()) return false;
    // The workers end once the queue is closed: close it when every
    // segment is written (or a fault has stopped them).
    {
        std::unique_lock lock(done_lock_);
        all_written_.wait(lock, [&] { return next_to_write_ == next_segment_ || stopped_; });
    }
    stop();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    return !fault_.happened();
}

void PictureSegments::run_worker() {
    while (std::optional<Segment> segment = segments_.pop()) {
        std::vector<Owned<AVPacket>> packets;
        PictureDrawer segment_drawer;
        if (!encode(*segment, segment_drawer, packets) || !write_done(segment->index, std::move(packets))) return;
    }
}

// The segment's frames through an encoder of its own, whose packets are
// kept until the segments before it are written.
bool PictureSegments::encode(const Segment& segment, PictureDrawer& drawer, std::vector<Owned<AVPacket>>& packets) {
    StreamEncoder encoder(format_, fault_, [&packets](AVPacket& packet) {
        Owned<AVPacket> kept(ffmpeg().av_packet_alloc());
        if (!kept) return false;
        ffmpeg().av_packet_move_ref(kept.get(), &packet);
        packets.push_back(std::move(kept));
        return true;
    });
    if (!opener_(encoder)) return false;
    encoder.attach(*stream_);
    const AVCodecContext& codec = encoder.context();
    if (!drawer.open(codec, fault_)) return false;
    Owned<AVFrame> frame = picture_frame(codec, fault_);
    if (!frame) return false;
    const SourcePicture* drawn = nullptr;
    for (std::size_t i = 0; i < segment.frames.size(); ++i) {
        if (fault_.happened()) return false;
        // A picture left out repeats the one before: drawn once.
        if (segment.frames[i].get() != drawn) {
            // The encoder may still hold a reference to the last frame's buffer; if so, FFmpeg
            // gives this frame a buffer of its own.
            const int writable = ffmpeg().av_frame_make_writable(frame.get());
            if (writable < 0) return fault_.record("allocating a frame", writable);
            drawer.draw(*segment.frames[i], *frame);
            drawn = segment.frames[i].get();
        }
        // Counted from the start of the file: frame 5 of a segment beginning at 128 gets 133.
        frame->pts = static_cast<std::int64_t>(segment.first_frame + i);
        if (!encoder.encode(frame.get())) return false;
        ++frames_encoded_;
    }
    return encoder.encode(nullptr);
}

bool PictureSegments::write_done(std::uint64_t index, std::vector<Owned<AVPacket>> packets) {
    {
        std::lock_guard lock(done_lock_);
        done_[index] = std::move(packets);
    }
    // One writer at a time takes the segments that are next, in order. A
    // fault while writing stops the others, which takes done_lock_: it is
    // not held then.
    std::lock_guard writing(write_lock_);
    // If segment 1 is encoded before 0, its worker finds no 0 here and goes on to other work; the
    // worker that brings 0 then writes both.
    for (;;) {
        std::vector<Owned<AVPacket>> next;
        {
            std::lock_guard lock(done_lock_);
            const auto found = done_.find(next_to_write_);
            if (found == done_.end()) break;
            next = std::move(found->second);
            done_.erase(found);
        }
        for (Owned<AVPacket>& packet : next)
            if (!muxer_.write(*packet)) return false;
        std::lock_guard lock(done_lock_);
        // Advanced only after the segment's last packet is written, as finish() takes this count
        // to mean just that.
        ++next_to_write_;
        all_written_.notify_all();
    }
    return true;
}

}  // namespace intro::host
