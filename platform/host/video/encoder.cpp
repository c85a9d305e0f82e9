#include "platform/host/video/encoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/host/video/encoder_fault.h"
#include "platform/host/video/ffmpeg_handles.h"
#include "platform/host/video/job_queue.h"
#include "platform/host/video/stream_encoder.h"
#include "platform/host/video/video_formats.h"
#include "platform/host/video/video_muxer.h"
#include "platform/host/video/video_picture.h"
#include "platform/host/video/video_segments.h"
#include "platform/host/video/video_sound.h"
#include "platform/host/video/video_timestamps.h"

namespace intro::host {

namespace {

// Frames waiting to be drawn and to be encoded: enough to ride out the
// encoder's uneven pace, few enough to keep memory small.
constexpr std::size_t pictures_queued_max = 8;
constexpr std::size_t sounds_queued_max = 64;
// VP9's segments: an encoder a core, each of 800x600 holding some 55 MB
// (the whole show peaks at 930 MB with 15 of them), so that the larger
// pictures take fewer.
constexpr unsigned segment_workers_max = 16;
constexpr std::uint64_t segment_memory_budget_mb = 900;
constexpr std::uint64_t segment_encoder_mb_at_scale_1 = 55;

unsigned segment_workers(int scale) {
    const std::uint64_t by_memory =
        segment_memory_budget_mb / (segment_encoder_mb_at_scale_1 * static_cast<std::uint64_t>(scale * scale));
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(
        std::clamp<std::uint64_t>(std::min<std::uint64_t>(by_memory, cores), 1, segment_workers_max));
}

// One tick's picture, and the frames of the file it fills: first the
// frames of any ticks left out before it, which repeat the picture before,
// then its own.
struct PictureJob {
    std::shared_ptr<const SourcePicture> picture;
    std::uint64_t repeat_until = 0;
    std::uint64_t frames_end = 0;
    bool last = false;
};

// A drawn picture on its way to the encoder, and the frames of the file it
// fills; without a frame it repeats the one before.
struct DrawnPicture {
    Owned<AVFrame> frame;
    std::uint64_t frames_end = 0;
    bool last = false;
};

// Chip samples (after `silence_before` silent ones), and how far the file's
// sound may go so far: to the end of the picture pushed before them.
struct SoundJob {
    std::uint64_t silence_before = 0;
    std::vector<std::int16_t> samples;
    std::uint64_t limit = 0;
    bool last = false;
};

}  // namespace

// Three threads: pictures are drawn (scaled and converted) on one and
// encoded on another, while the sound is resampled and encoded on a third;
// the encoders run their own threads besides. Calls come from the show's
// thread; each thread's own part is marked.
struct VideoEncoder::State {
    OutputFile* file = nullptr;
    VideoSettings settings;
    const VideoFormat* format = nullptr;
    bool finished = false;

    JobQueue<PictureJob> pictures{pictures_queued_max};
    JobQueue<DrawnPicture> drawn{pictures_queued_max};
    JobQueue<SoundJob> sounds{sounds_queued_max};
    EncoderFault fault{[this] { stop_queues(); }};
    std::unique_ptr<VideoMuxer> muxer;
    std::unique_ptr<StreamEncoder> picture_encoder;  // one encoder for the whole picture,
    std::unique_ptr<PictureSegments> segments;       // or VP9's segments
    AVStream* picture_stream = nullptr;
    std::unique_ptr<VideoSound> sound;
    std::thread drawing_thread, picture_thread, sound_thread;
    std::atomic<std::uint64_t> frames_encoded{0};

    // The show's side.
    std::uint64_t next_tick = 0;         // the tick the next frame belongs to
    std::uint64_t frames_promised = 0;   // frames of the file the pushed ticks fill
    std::uint64_t next_chip_sample = 0;  // the chip sample the sound goes on from

    // The drawing thread's.
    PictureDrawer drawer;
    std::uint64_t frames_drawn_for = 0;  // frames of the file the drawn pictures fill
    bool drawn_any = false;
    std::shared_ptr<const SourcePicture> last_source;  // what the frames given to the segments show

    // The picture thread's: the newest picture, kept for the ticks that
    // were left out, and the frames that begin chapters.
    Owned<AVFrame> picture;
    std::uint64_t frames_in_file = 0;
    std::vector<std::uint64_t> key_frames;  // in order
    std::size_t next_key_frame = 0;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { give_up(); }

    void stop_queues() {
        pictures.close();
        drawn.close();
        sounds.close();
        if (segments) segments->stop();
    }

    // On the show's thread: ends the encoding threads and frees everything.
    void release() {
        stop_queues();
        if (drawing_thread.joinable()) drawing_thread.join();
        if (picture_thread.joinable()) picture_thread.join();
        if (sound_thread.joinable()) sound_thread.join();
        segments.reset();
        muxer.reset();
    }

    // Releases everything and, unless the file was finished, fails it with
    // the first fault, so that it is never committed as a whole one.
    bool give_up() {
        release();
        if (!finished) file->fail(fault.happened() ? fault.reason() : "the encoder was stopped before the end");
        return false;
    }

    bool open() {
        const std::initializer_list<MediaKind> kinds = {MediaKind::video, MediaKind::clip};
        if (const std::string problem = video_format_problem(file->path(), settings.container, kinds); !problem.empty())
            return fault.record(problem);
        if (settings.scale < 1 || settings.scale > video_scale_max)
            return fault.record("picture scale " + std::to_string(settings.scale) + " is not 1 to " +
                                std::to_string(video_scale_max));
        // Faults come back as one line each; the libraries' own chatter
        // would run through the progress line.
        ffmpeg().av_log_set_level(AV_LOG_QUIET);
        format = video_format_for(file->path(), settings.container, kinds);
        if ((!settings.chapters.empty() || format->kind == MediaKind::clip) && settings.end_tick <= settings.start_tick)
            return fault.record("chapters and clips need the tick where the picture ends");
        muxer = std::make_unique<VideoMuxer>(*file, fault);
        if (format->audio_codec) sound = std::make_unique<VideoSound>(*format, *muxer, fault);
        for (const auto& [tick, title] : settings.chapters)
            if (tick >= settings.start_tick)
                key_frames.push_back(video_frames_for_ticks(settings.frame_rate, tick - settings.start_tick));
        std::sort(key_frames.begin(), key_frames.end());
        return muxer->open(*format, settings.tags) && open_picture() && (!sound || sound->open()) &&
               muxer->add_subtitle_streams(settings) && muxer->start(settings);
    }

    // The picture's encoder, as the stream's and every segment's.
    bool open_picture_encoder(StreamEncoder& encoder) const {
        AVCodecContext* codec = encoder.allocate(format->video_codec, muxer->wants_global_header());
        if (!codec) return false;
        FfmpegOptions options;
        set_up_picture_encoder(*codec, *format, settings, options);
        return encoder.open(options);
    }

    bool open_picture() {
        picture_encoder =
            std::make_unique<StreamEncoder>(*format, fault, [this](AVPacket& packet) { return muxer->write(packet); });
        if (!open_picture_encoder(*picture_encoder)) return false;
        const AVCodecContext& codec = picture_encoder->context();
        picture_stream = muxer->add_stream(codec, "the picture");
        if (!picture_stream) return false;
        picture_stream->avg_frame_rate = codec.framerate;
        picture_stream->sample_aspect_ratio = codec.sample_aspect_ratio;
        picture_encoder->attach(*picture_stream);
        if (format->segmented) {
            // The stream's encoder only set the stream up; each segment
            // opens its own.
            const auto frames_per_segment = static_cast<std::uint64_t>(std::max(codec.gop_size, 1));
            picture_encoder.reset();
            segments = std::make_unique<PictureSegments>(
                *format, *muxer, fault, [this](StreamEncoder& encoder) { return open_picture_encoder(encoder); },
                frames_per_segment, segment_workers(settings.scale), frames_encoded);
            segments->start(*picture_stream);
            return true;
        }
        return drawer.open(codec, fault);
    }

    // ---- The drawing thread.

    // Frames [frames_drawn_for, frames_end) show `source`, each given to the
    // segments.
    bool give_to_segments(const std::shared_ptr<const SourcePicture>& source, std::uint64_t frames_end) {
        for (; frames_drawn_for < frames_end; ++frames_drawn_for) {
            const bool key = std::binary_search(key_frames.begin(), key_frames.end(), frames_drawn_for);
            if (!segments->add(source, key)) return false;
        }
        return true;
    }

    // The job's picture as a frame for the encoder.
    bool draw(const SourcePicture& source, std::uint64_t frames_end) {
        Owned<AVFrame> frame = picture_frame(picture_encoder->context(), fault);
        if (!frame) return false;
        drawer.draw(source, *frame);
        drawn_any = true;
        frames_drawn_for = frames_end;
        return drawn.push({std::move(frame), frames_end, false});
    }

    void run_drawing() {
        if (segments) return run_segments();
        while (std::optional<PictureJob> job = pictures.pop()) {
            if (job->last) {
                drawn.push({nullptr, 0, true});
                return;
            }
            // Ticks left out repeat the picture before; before the first
            // one, the screen is black.
            if (job->repeat_until > frames_drawn_for) {
                const bool repeated = drawn_any ? drawn.push({nullptr, job->repeat_until, false})
                                                : draw(SourcePicture{}, job->repeat_until);
                if (!repeated) return;
                frames_drawn_for = job->repeat_until;
            }
            if (!draw(*job->picture, job->frames_end)) return;
        }
    }

    // VP9: the frames go to the segments undrawn; before the first picture,
    // the screen is black.
    void run_segments() {
        last_source = std::make_shared<SourcePicture>();
        while (std::optional<PictureJob> job = pictures.pop()) {
            if (job->last) {
                segments->finish();
                return;
            }
            if (!give_to_segments(last_source, job->repeat_until)) return;
            last_source = job->picture;
            if (!give_to_segments(last_source, job->frames_end)) return;
        }
    }

    // ---- The picture thread.

    void run_pictures() {
        while (std::optional<DrawnPicture> next = drawn.pop()) {
            if (next->last) {
                picture_encoder->encode(nullptr);
                return;
            }
            if (next->frame) picture = std::move(next->frame);
            for (; frames_in_file < next->frames_end; ++frames_in_file) {
                picture->pts = static_cast<std::int64_t>(frames_in_file);
                picture->pict_type = AV_PICTURE_TYPE_NONE;
                while (next_key_frame < key_frames.size() && key_frames[next_key_frame] <= frames_in_file) {
                    if (key_frames[next_key_frame] == frames_in_file) picture->pict_type = AV_PICTURE_TYPE_I;
                    ++next_key_frame;
                }
                if (!picture_encoder->encode(picture.get())) return;
                ++frames_encoded;
            }
        }
    }

    // ---- The sound thread.

    void run_sound() {
        while (std::optional<SoundJob> job = sounds.pop()) {
            if (job->last) {
                sound->finish(job->limit);
                return;
            }
            if (job->silence_before > 0 && !sound->resample(nullptr, job->silence_before)) return;
            if (!sound->resample(job->samples.data(), job->samples.size()) || !sound->encode_queued(job->limit, false))
                return;
        }
    }

    // ---- The show's thread.

    // 48 kHz samples from the file's start to the end of its frames so far.
    std::uint64_t sound_to_picture_end() const {
        return samples_to_frame(settings.frame_rate, frames_promised, video_audio_rate_hz);
    }

    bool push_picture(std::uint64_t tick, PictureJob job) {
        if (fault.happened()) return give_up();
        if (tick < next_tick) {
            fault.record("the frame of tick " + std::to_string(tick) + " came after tick " +
                         std::to_string(next_tick - 1));
            return give_up();
        }
        job.repeat_until = video_frames_for_ticks(settings.frame_rate, tick - settings.start_tick);
        job.frames_end = video_frames_for_ticks(settings.frame_rate, tick - settings.start_tick + 1);
        next_tick = tick + 1;
        frames_promised = job.frames_end;
        return pictures.push(std::move(job)) || give_up();
    }

    bool push_audio(std::uint64_t first_sample, const std::int16_t* samples, std::size_t count) {
        if (fault.happened()) return give_up();
        if (!sound) return true;  // a clip has none
        const std::uint64_t start_of_file = first_chip_sample(settings.start_tick);
        if (first_sample < start_of_file) {
            const std::uint64_t dropped = std::min<std::uint64_t>(start_of_file - first_sample, count);
            first_sample += dropped;
            samples += dropped;
            count -= static_cast<std::size_t>(dropped);
            if (count == 0) return true;
        }
        if (first_sample < next_chip_sample) {
            fault.record("sound for chip sample " + std::to_string(first_sample) + " came after sample " +
                         std::to_string(next_chip_sample - 1));
            return give_up();
        }
        SoundJob job{first_sample - next_chip_sample, {samples, samples + count}, sound_to_picture_end(), false};
        next_chip_sample = first_sample + count;
        return sounds.push(std::move(job)) || give_up();
    }

    bool finish() {
        if (fault.happened()) return give_up();
        PictureJob last_picture;
        last_picture.last = true;
        SoundJob last_sound;
        last_sound.limit = sound_to_picture_end();
        last_sound.last = true;
        if (!pictures.push(std::move(last_picture)) || (sound && !sounds.push(std::move(last_sound)))) return give_up();
        drawing_thread.join();
        if (picture_thread.joinable()) picture_thread.join();
        if (sound_thread.joinable()) sound_thread.join();
        // A write that failed is the file's own fault, already told.
        if (fault.happened() || file->failed()) return give_up();
        if (!muxer->finish()) return give_up();
        finished = true;
        release();
        return true;
    }
};

VideoEncoder::VideoEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoEncoder::~VideoEncoder() = default;

std::unique_ptr<VideoEncoder> VideoEncoder::open(OutputFile& file, const VideoSettings& settings) {
    auto state = std::make_unique<State>();
    State& s = *state;
    s.file = &file;
    s.settings = settings;
    s.next_tick = settings.start_tick;
    s.next_chip_sample = first_chip_sample(settings.start_tick);
    if (!s.open()) {
        s.give_up();
        return nullptr;
    }
    s.drawing_thread = std::thread([&s] { s.run_drawing(); });
    if (!s.segments) s.picture_thread = std::thread([&s] { s.run_pictures(); });
    if (s.sound) s.sound_thread = std::thread([&s] { s.run_sound(); });
    return std::unique_ptr<VideoEncoder>(new VideoEncoder(std::move(state)));
}

bool VideoEncoder::push_frame(std::uint64_t tick, const std::uint8_t* palette_indices) {
    auto picture = std::make_shared<SourcePicture>();
    picture->indices.assign(palette_indices, palette_indices + video_source_width * video_source_height);
    return state_->push_picture(tick, {std::move(picture)});
}

bool VideoEncoder::push_frame(std::uint64_t tick, const std::uint32_t* pixels) {
    auto picture = std::make_shared<SourcePicture>();
    picture->pixels.assign(pixels, pixels + video_source_width * video_source_height);
    return state_->push_picture(tick, {std::move(picture)});
}

bool VideoEncoder::push_frame(std::uint64_t tick, const VgaScreen& screen, VgaPhase phase) {
    auto picture = std::make_shared<SourcePicture>();
    TextScreen& kept = picture->screen.emplace();
    std::copy(screen.cells, screen.cells + text_cells, kept.cells.begin());
    kept.cursor_column = screen.cursor_column;
    kept.cursor_row = screen.cursor_row;
    kept.blink_enabled = screen.blink_enabled;
    kept.phase = phase;
    return state_->push_picture(tick, {std::move(picture)});
}

bool VideoEncoder::push_audio(std::uint64_t first_sample, const std::int16_t* samples, std::size_t count) {
    return state_->push_audio(first_sample, samples, count);
}

bool VideoEncoder::finish() { return state_->finish(); }

std::uint64_t VideoEncoder::ticks_pushed() const { return state_->next_tick - state_->settings.start_tick; }

std::uint64_t VideoEncoder::frames_encoded() const { return state_->frames_encoded; }

std::uint64_t VideoEncoder::picture_end_chip_sample() const {
    return chip_sample_at_frame(state_->settings.frame_rate, state_->settings.start_tick, state_->frames_promised);
}

}  // namespace intro::host
