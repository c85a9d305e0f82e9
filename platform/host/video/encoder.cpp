#include "platform/host/video/encoder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/host/video/ffmpeg_library.h"
#include "platform/pc/vga_palette.h"

namespace intro::host {

namespace {

// What each file name ending is written as. The lossless form keeps the
// scaled picture as RGB, so that it decodes to the very pixels shown.
struct Container {
    const char* extension;
    const char* muxer;
    const char* video_codec;
    AVPixelFormat pixel_format;
    const char* audio_codec;
};

constexpr Container containers[] = {
    {".mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, "aac"},
    {".webm", "webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, "libopus"},
    {".mkv", "matroska", "ffv1", AV_PIX_FMT_0RGB32, "flac"},
};

// The encoders' settings. H.264 at CRF 12 keeps the half-block edges sharp
// even where every block changes colour on every tick; "faster" spends its
// time better than "veryfast" on such content (smaller files at the same
// quality). Of its steps, sub-pixel refinement (subme 4) and the macroblock
// tree took most of the time on the show and saved least: without them the
// whole show takes a third less processor time and a tenth less wall time, for a
// file 5% larger. VP9 runs at its real-time speed with row threads.
struct CodecOption {
    const char* codec;
    const char* key;
    const char* value;
};

constexpr CodecOption codec_options[] = {
    {"libx264", "preset", "faster"},
    {"libx264", "crf", "12"},
    {"libx264", "x264-params", "subme=2:mbtree=0"},
    {"libvpx-vp9", "deadline", "realtime"},
    {"libvpx-vp9", "cpu-used", "8"},
    {"libvpx-vp9", "row-mt", "1"},
    {"libvpx-vp9", "crf", "20"},
    {"libvpx-vp9", "b", "0"},
    {"ffv1", "level", "3"},
    {"ffv1", "slices", "16"},
};

constexpr std::int64_t audio_bit_rate = 128000;
// A key frame every two seconds or so, for seeking in players and browsers.
constexpr int key_frame_seconds = 2;
// Frames waiting to be drawn and to be encoded: enough to ride out the
// encoder's uneven pace, few enough to keep memory small.
constexpr std::size_t pictures_queued_max = 8;
constexpr std::size_t sounds_queued_max = 64;
// The muxer's writes reach the file in pieces of this size.
constexpr int file_buffer_bytes = 1 << 16;

// FFmpeg's functions, once format_problem has loaded them.
const FfmpegLibrary* ffmpeg = nullptr;

std::string av_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg->av_strerror(code, text, sizeof text);
    return text;
}

bool ends_with_ignoring_case(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

const Container* container_for(const std::string& path) {
    for (const Container& container : containers)
        if (ends_with_ignoring_case(path, container.extension)) return &container;
    return nullptr;
}

// Empty when this build can write the format `path` names; else why not.
// The first format that can be asked for loads FFmpeg; every call below
// comes after one.
std::string format_problem(const std::string& path) {
    const Container* container = container_for(path);
    if (!container) return "unknown video format (the name must end in .mp4, .mkv or .webm)";
    std::string reason;
    ffmpeg = ffmpeg_library(reason);
    if (!ffmpeg) return "cannot load FFmpeg: " + reason;
    for (const char* codec : {container->video_codec, container->audio_codec})
        if (!ffmpeg->avcodec_find_encoder_by_name(codec))
            return std::string("this FFmpeg has no ") + codec + " encoder";
    return {};
}

// The first sample of the file is the one at or after the start tick's
// first clock.
std::uint64_t first_chip_sample(std::uint64_t start_tick) {
    return chip_sample_at(timer_clock_of_show_tick(start_tick), Rounding::up);
}

EventLength frame_length(VideoFrameRate rate) { return rate == VideoFrameRate::show ? show_tick : length_at_rate(60); }

// The text colours as 0x00RRGGBB.
constexpr std::array<std::uint32_t, 16> palette_pixels = [] {
    std::array<std::uint32_t, 16> pixels{};
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] =
            std::uint32_t{vga_palette[i].red} << 16 | std::uint32_t{vga_palette[i].green} << 8 | vga_palette[i].blue;
    return pixels;
}();

// The text colours in BT.709 at limited range, as the YUV files are tagged.
struct Yuv {
    std::uint8_t y, cb, cr;
};

constexpr std::array<Yuv, 16> palette_yuv = [] {
    constexpr double red_weight = 0.2126, blue_weight = 0.0722;
    const auto rounded = [](double value) { return static_cast<std::uint8_t>(value + 0.5); };
    std::array<Yuv, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const double r = vga_palette[i].red / 255.0, g = vga_palette[i].green / 255.0, b = vga_palette[i].blue / 255.0;
        const double luma = red_weight * r + (1 - red_weight - blue_weight) * g + blue_weight * b;
        colours[i] = {rounded(16 + 219 * luma), rounded(128 + 224 * (b - luma) / (2 * (1 - blue_weight))),
                      rounded(128 + 224 * (r - luma) / (2 * (1 - red_weight)))};
    }
    return colours;
}();

// The source row of each target row. A text row's 16 lines become
// 24 x scale rows; the line where the half blocks meet (7) is put on the
// even row nearest its place, so that 4:2:0 chroma, which pairs rows, never
// mixes an upper and a lower pixel. Within each half, nearest lines.
std::vector<int> target_rows_source(int height) {
    const int text_row_height = height / (video_source_height / video_text_row_lines);
    const int split = 2 * static_cast<int>(std::lround(static_cast<double>(text_row_height) * video_half_block_line /
                                                       video_text_row_lines / 2));
    const int lower_lines = video_text_row_lines - video_half_block_line;
    std::vector<int> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const int text_row = y / text_row_height, within = y % text_row_height;
        const int line = within < split
                             ? within * video_half_block_line / split
                             : video_half_block_line + (within - split) * lower_lines / (text_row_height - split);
        rows[y] = text_row * video_text_row_lines + line;
    }
    return rows;
}

AVRational tick_time_base() {
    AVRational tick{};
    const Fraction tick_s = event_seconds(show_tick);
    ffmpeg->av_reduce(&tick.num, &tick.den, static_cast<std::int64_t>(tick_s.numerator),
                      static_cast<std::int64_t>(tick_s.denominator),
                      INT32_MAX);
    return tick;
}

struct PacketDeleter {
    void operator()(AVPacket* packet) const { ffmpeg->av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { ffmpeg->av_frame_free(&frame); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* codec) const { ffmpeg->avcodec_free_context(&codec); }
};
struct ScalerDeleter {
    void operator()(SwsContext* scaler) const { ffmpeg->sws_freeContext(scaler); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* resampler) const { ffmpeg->swr_free(&resampler); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* fifo) const { ffmpeg->av_audio_fifo_free(fifo); }
};

// A context made by avio_alloc_context, with the buffer it holds now.
void free_file_io(AVIOContext*& io) {
    if (!io) return;
    ffmpeg->av_freep(&io->buffer);
    ffmpeg->avio_context_free(&io);
}

// Work handed from the show's thread to an encoding thread. A full queue
// holds the show back; closing it drops what is left and wakes both sides.
template <class Job>
class JobQueue {
public:
    explicit JobQueue(std::size_t capacity) : capacity_(capacity) {}

    bool push(Job job) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return closed_ || jobs_.size() < capacity_; });
        if (closed_) return false;
        jobs_.push_back(std::move(job));
        work_.notify_one();
        return true;
    }

    std::optional<Job> pop() {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [&] { return closed_ || !jobs_.empty(); });
        if (closed_) return std::nullopt;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        room_.notify_one();
        return job;
    }

    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        jobs_.clear();
        work_.notify_all();
        room_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable work_, room_;
    std::deque<Job> jobs_;
    std::size_t capacity_;
    bool closed_ = false;
};

// One tick's picture, as given (palette indices or pixels), and the frames
// of the file it fills: first the frames of any ticks left out before it,
// which repeat the picture before, then its own.
struct PictureJob {
    std::vector<std::uint8_t> indices;
    std::vector<std::uint32_t> pixels;
    std::uint64_t repeat_until = 0;
    std::uint64_t frames_end = 0;
    bool last = false;
};

// A drawn picture on its way to the encoder, and the frames of the file it
// fills; without a frame it repeats the one before.
struct DrawnPicture {
    std::unique_ptr<AVFrame, FrameDeleter> frame;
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

struct VideoEncoder::State {
    OutputFile* file = nullptr;
    VideoSettings settings;
    const Container* container = nullptr;
    bool delay_in_track_header = false;  // Matroska and WebM

    std::mutex error_lock;
    std::string error;  // the first fault, for the file once the threads have stopped
    std::atomic<bool> failed{false};
    bool finished = false;

    AVFormatContext* format = nullptr;
    std::mutex mux_lock;  // both encoding threads write packets, and so the file
    std::uint64_t read_back_at = 0;  // where the muxer reads the file back (MP4's index moved to the front)
    std::unique_ptr<AVCodecContext, CodecDeleter> video;
    std::unique_ptr<AVCodecContext, CodecDeleter> audio;
    AVStream* video_stream = nullptr;
    AVStream* audio_stream = nullptr;

    // The show's side.
    std::uint64_t next_tick = 0;         // the tick the next frame belongs to
    std::uint64_t frames_promised = 0;   // frames of the file the pushed ticks fill
    std::uint64_t next_chip_sample = 0;  // the chip sample the sound goes on from
    std::vector<std::pair<std::uint64_t, std::string>> chapters;
    // Three threads: pictures are drawn (scaled and converted) on one and
    // encoded on another, while the sound is resampled and encoded on a
    // third; the encoders run their own threads besides.
    JobQueue<PictureJob> pictures{pictures_queued_max};
    JobQueue<DrawnPicture> drawn{pictures_queued_max};
    JobQueue<SoundJob> sounds{sounds_queued_max};
    std::thread drawing_thread, picture_thread, sound_thread;

    // The drawing thread's.
    std::unique_ptr<SwsContext, ScalerDeleter> converter;    // to YUV
    std::unique_ptr<AVFrame, FrameDeleter> scaled;           // the RGB picture before converting
    std::vector<int> source_column, source_row;              // of each target column and row
    std::vector<std::uint8_t> upper_indices, lower_indices;  // two target rows, for 4:2:0 chroma
    std::uint64_t frames_drawn_for = 0;                      // frames of the file the drawn pictures fill
    bool drawn_any = false;

    // The picture thread's: the newest picture, kept for the ticks that
    // were left out.
    std::unique_ptr<AVFrame, FrameDeleter> picture;
    std::unique_ptr<AVPacket, PacketDeleter> video_packet;
    std::uint64_t frames_in_file = 0;

    // The sound thread's: resampled samples wait in the queue until the
    // picture has reached their time.
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler;
    std::unique_ptr<AVAudioFifo, FifoDeleter> queued;
    std::unique_ptr<AVFrame, FrameDeleter> sound;
    std::unique_ptr<AVPacket, PacketDeleter> audio_packet;
    std::vector<std::uint8_t> resampled;
    std::uint64_t audio_in_file = 0;  // 48 kHz samples sent to the audio encoder
    int audio_frame_samples = 0;

    ~State() { give_up(); }

    bool fail(const std::string& doing, int code) { return refuse(doing + ": " + av_error_text(code)); }

    // Records the first fault (from any thread) and stops the queues.
    bool refuse(const std::string& reason) {
        {
            std::lock_guard lock(error_lock);
            if (!failed) error = reason;
            failed = true;
        }
        pictures.close();
        drawn.close();
        sounds.close();
        return false;
    }

    // On the show's thread: ends the encoding threads and frees everything.
    void release() {
        pictures.close();
        drawn.close();
        sounds.close();
        if (drawing_thread.joinable()) drawing_thread.join();
        if (picture_thread.joinable()) picture_thread.join();
        if (sound_thread.joinable()) sound_thread.join();
        if (format) {
            // What the muxer still buffers is dropped: the file is not kept.
            free_file_io(format->pb);
            ffmpeg->avformat_free_context(format);
            format = nullptr;
        }
    }

    // Releases everything and, unless the file was finished, fails it with
    // the first fault, so that it is never committed as a whole one.
    bool give_up() {
        release();
        if (!finished) file->fail(failed ? error : "the encoder was stopped before the end");
        return false;
    }

    // ---- The file, through the OutputFile. Writes come from the encoding
    // threads under mux_lock, or from the show's thread while none runs.

    static int write_to_file(void* opaque, std::uint8_t* bytes, int size) {
        return static_cast<State*>(opaque)->file->write(bytes, static_cast<std::size_t>(size)) ? size : AVERROR(EIO);
    }

    // avio_seek hands on absolute places only. The file's size (AVSEEK_SIZE)
    // is not told: these muxers do not ask for it.
    static std::int64_t seek_in_file(void* opaque, std::int64_t offset, int whence) {
        if (whence != SEEK_SET || offset < 0) return AVERROR(ENOSYS);
        return static_cast<State*>(opaque)->file->seek(static_cast<std::uint64_t>(offset)) ? offset : AVERROR(EIO);
    }

    static int read_from_file(void* opaque, std::uint8_t* bytes, int size) {
        State& state = *static_cast<State*>(opaque);
        const std::ptrdiff_t read = state.file->read_at(state.read_back_at, bytes, static_cast<std::size_t>(size));
        if (read < 0) return AVERROR(EIO);
        if (read == 0) return AVERROR_EOF;
        state.read_back_at += static_cast<std::uint64_t>(read);
        return static_cast<int>(read);
    }

    static std::int64_t seek_reading(void* opaque, std::int64_t offset, int whence) {
        if (whence != SEEK_SET || offset < 0) return AVERROR(ENOSYS);
        static_cast<State*>(opaque)->read_back_at = static_cast<std::uint64_t>(offset);
        return offset;
    }

    // The muxer's way to open a file by name: MP4's faststart reopens its
    // own file to read it back while it moves the pictures up behind the
    // index. Nothing else is opened.
    static int open_to_read_back(AVFormatContext* format, AVIOContext** io, const char*, int flags, AVDictionary**) {
        if (flags & AVIO_FLAG_WRITE) return AVERROR(EPERM);
        State& state = *static_cast<State*>(format->opaque);
        state.read_back_at = 0;
        *io = state.file_io(false);
        return *io ? 0 : AVERROR(ENOMEM);
    }

    static int close_read_back(AVFormatContext*, AVIOContext* io) {
        free_file_io(io);
        return 0;
    }

    // The muxer's context on the file: for writing (seeking where the file
    // can), or for reading it back.
    AVIOContext* file_io(bool writing) {
        auto* buffer = static_cast<unsigned char*>(ffmpeg->av_malloc(file_buffer_bytes));
        if (!buffer) return nullptr;
        AVIOContext* io = writing ? ffmpeg->avio_alloc_context(buffer, file_buffer_bytes, 1, this, nullptr,
                                                               write_to_file, file->seekable() ? seek_in_file : nullptr)
                                  : ffmpeg->avio_alloc_context(buffer, file_buffer_bytes, 0, this, read_from_file,
                                                               nullptr, seek_reading);
        if (!io) ffmpeg->av_free(buffer);
        return io;
    }

    bool open_file() {
        const bool mp4 = std::strcmp(container->muxer, "mp4") == 0;
        // An MP4 file's index is written at the end, over what came before.
        if (mp4 && !file->seekable()) return refuse("an .mp4 file cannot be written into a pipe");
        format->pb = file_io(true);
        if (!format->pb) return fail("setting up the file", AVERROR(ENOMEM));
        format->opaque = this;
        format->io_open = open_to_read_back;
        format->io_close2 = close_read_back;
        AVDictionary* options = nullptr;
        // The index first, so that browsers can play while loading.
        if (mp4) ffmpeg->av_dict_set(&options, "movflags", "+faststart", 0);
        const int header = ffmpeg->avformat_write_header(format, &options);
        ffmpeg->av_dict_free(&options);
        if (header < 0) return fail("writing the header", header);
        return true;
    }

    // A stream of the file for an opened encoder; nullptr on a fault.
    AVStream* add_stream(const AVCodecContext& codec, const std::string& what) {
        AVStream* stream = ffmpeg->avformat_new_stream(format, nullptr);
        if (!stream) {
            fail("adding " + what, AVERROR(ENOMEM));
            return nullptr;
        }
        const int copied = ffmpeg->avcodec_parameters_from_context(stream->codecpar, &codec);
        if (copied < 0) {
            fail("adding " + what, copied);
            return nullptr;
        }
        stream->time_base = codec.time_base;
        return stream;
    }

    bool open_video(const AVCodec* codec) {
        video.reset(ffmpeg->avcodec_alloc_context3(codec));
        if (!video) return fail("setting up " + std::string(codec->name), AVERROR(ENOMEM));
        AVCodecContext& c = *video;
        c.width = video_base_width * settings.scale;
        c.height = video_base_height * settings.scale;
        c.pix_fmt = container->pixel_format;
        c.sample_aspect_ratio = {1, 1};
        c.time_base = settings.frame_rate == VideoFrameRate::show ? tick_time_base() : AVRational{1, 60};
        c.framerate = av_inv_q(c.time_base);
        c.gop_size = static_cast<int>(key_frame_seconds * av_q2d(c.framerate));
        c.thread_count = 0;
        if (c.pix_fmt == AV_PIX_FMT_YUV420P) {
            c.colorspace = AVCOL_SPC_BT709;
            c.color_primaries = AVCOL_PRI_BT709;
            c.color_trc = AVCOL_TRC_BT709;
            c.color_range = AVCOL_RANGE_MPEG;
        }
        if (format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        for (const CodecOption& option : codec_options)
            if (std::strcmp(option.codec, codec->name) == 0) ffmpeg->av_dict_set(&options, option.key, option.value, 0);
        const int opened = ffmpeg->avcodec_open2(&c, codec, &options);
        ffmpeg->av_dict_free(&options);
        if (opened < 0) return fail("opening the " + std::string(codec->name) + " encoder", opened);

        video_stream = add_stream(c, "the picture");
        if (!video_stream) return false;
        video_stream->avg_frame_rate = c.framerate;
        video_stream->sample_aspect_ratio = c.sample_aspect_ratio;

        video_packet.reset(ffmpeg->av_packet_alloc());
        if (!video_packet) return fail("allocating a packet", AVERROR(ENOMEM));
        source_column.resize(static_cast<std::size_t>(c.width));
        for (int x = 0; x < c.width; ++x) source_column[x] = x * video_source_width / c.width;
        source_row = target_rows_source(c.height);
        if (c.pix_fmt != AV_PIX_FMT_YUV420P) return true;
        upper_indices.resize(static_cast<std::size_t>(c.width));
        lower_indices.resize(static_cast<std::size_t>(c.width));

        // YUV from pixels: scaled as RGB, then converted at the target's
        // size. (swscale's own point scaling cannot move the half-block line
        // to an even row, and its palette input converts through BT.601
        // whatever the target's matrix.) Palette indices go straight to YUV.
        scaled.reset(ffmpeg->av_frame_alloc());
        if (!scaled) return fail("allocating a frame", AVERROR(ENOMEM));
        scaled->format = AV_PIX_FMT_0RGB32;
        scaled->width = c.width;
        scaled->height = c.height;
        const int allocated = ffmpeg->av_frame_get_buffer(scaled.get(), 0);
        if (allocated < 0) return fail("allocating a frame", allocated);
        converter.reset(ffmpeg->sws_getContext(c.width, c.height, AV_PIX_FMT_0RGB32, c.width, c.height, c.pix_fmt,
                                               SWS_POINT, nullptr, nullptr, nullptr));
        if (!converter) return fail("setting up the colour conversion", AVERROR(EINVAL));
        const int* coefficients = ffmpeg->sws_getCoefficients(SWS_CS_ITU709);
        ffmpeg->sws_setColorspaceDetails(converter.get(), coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
        return true;
    }

    bool open_audio(const AVCodec* codec) {
        audio.reset(ffmpeg->avcodec_alloc_context3(codec));
        if (!audio) return fail("setting up " + std::string(codec->name), AVERROR(ENOMEM));
        AVCodecContext& c = *audio;
        c.sample_rate = video_audio_rate_hz;
        c.sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        ffmpeg->av_channel_layout_default(&c.ch_layout, 1);
        c.bit_rate = audio_bit_rate;
        c.time_base = {1, static_cast<int>(video_audio_rate_hz)};
        if (format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int opened = ffmpeg->avcodec_open2(&c, codec, nullptr);
        if (opened < 0) return fail("opening the " + std::string(codec->name) + " encoder", opened);

        audio_stream = add_stream(c, "the sound");
        if (!audio_stream) return false;

        audio_frame_samples = c.frame_size > 0 ? c.frame_size : 4096;
        sound.reset(ffmpeg->av_frame_alloc());
        audio_packet.reset(ffmpeg->av_packet_alloc());
        if (!sound || !audio_packet) return fail("allocating a frame", AVERROR(ENOMEM));
        sound->format = c.sample_fmt;
        sound->sample_rate = c.sample_rate;
        sound->nb_samples = audio_frame_samples;
        ffmpeg->av_channel_layout_copy(&sound->ch_layout, &c.ch_layout);
        const int allocated = ffmpeg->av_frame_get_buffer(sound.get(), 0);
        if (allocated < 0) return fail("allocating a frame", allocated);

        queued.reset(ffmpeg->av_audio_fifo_alloc(c.sample_fmt, 1, audio_frame_samples * 4));
        if (!queued) return fail("allocating the sound queue", AVERROR(ENOMEM));

        // The chip's true rate is 105 MHz / (88 x 24), 49715.9 Hz; giving
        // the resampler both rates times 88 x 24 keeps that ratio exact over
        // the whole show.
        SwrContext* made = nullptr;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        const int set = ffmpeg->swr_alloc_set_opts2(
            &made, &mono, c.sample_fmt,
            static_cast<int>(video_audio_rate_hz * chip_sample_rate_hz.denominator), &mono, AV_SAMPLE_FMT_S16,
            static_cast<int>(chip_sample_rate_hz.numerator), 0, nullptr);
        resampler.reset(made);
        if (set < 0) return fail("setting up the resampler", set);
        const int started = ffmpeg->swr_init(resampler.get());
        if (started < 0) return fail("setting up the resampler", started);
        return true;
    }

    // ---- Both encoding threads.

    bool encode(AVCodecContext& codec, AVStream& stream, AVPacket& packet, const AVFrame* frame) {
        const int sent = ffmpeg->avcodec_send_frame(&codec, frame);
        if (sent < 0) return fail("encoding with " + std::string(codec.codec->name), sent);
        for (;;) {
            const int received = ffmpeg->avcodec_receive_packet(&codec, &packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
            if (received < 0) return fail("encoding with " + std::string(codec.codec->name), received);
            // Matroska states the encoder's delay in the track header
            // (CodecDelay), which readers take off every timestamp; packets
            // that had it taken off already would play early by as much,
            // and would start before zero, which shifts every track.
            if (delay_in_track_header && codec.initial_padding > 0) {
                packet.pts += codec.initial_padding;
                packet.dts += codec.initial_padding;
            }
            ffmpeg->av_packet_rescale_ts(&packet, codec.time_base, stream.time_base);
            packet.stream_index = stream.index;
            std::lock_guard lock(mux_lock);
            const int written = ffmpeg->av_interleaved_write_frame(format, &packet);
            if (written < 0) return fail("writing", written);
        }
    }

    // ---- The drawing thread.

    // Nearest-neighbour scaling into 0x00RRGGBB pixels: every source pixel
    // becomes a whole block of target pixels, with no blend of two colours
    // at any edge. No source: black.
    void scale(const PictureJob& job, AVFrame& target) {
        for (int y = 0; y < target.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(target.data[0] + y * target.linesize[0]);
            const std::size_t source_start = static_cast<std::size_t>(source_row[y]) * video_source_width;
            if (y > 0 && source_row[y] == source_row[y - 1]) {
                std::memcpy(row, row - target.linesize[0] / 4, static_cast<std::size_t>(target.width) * 4);
            } else if (!job.pixels.empty()) {
                const std::uint32_t* source = job.pixels.data() + source_start;
                for (int x = 0; x < target.width; ++x) row[x] = source[source_column[x]];
            } else if (!job.indices.empty()) {
                const std::uint8_t* source = job.indices.data() + source_start;
                for (int x = 0; x < target.width; ++x) row[x] = palette_pixels[source[source_column[x]] & 15];
            } else {
                std::fill_n(row, target.width, 0u);
            }
        }
    }

    // Target row y as palette indices, each the nearest source pixel. No
    // source: black.
    void target_indices(const PictureJob& job, int y, std::uint8_t* row) const {
        const auto width = source_column.size();
        if (job.indices.empty()) {
            std::fill_n(row, width, std::uint8_t{0});
            return;
        }
        const std::uint8_t* source = job.indices.data() + static_cast<std::size_t>(source_row[y]) * video_source_width;
        for (std::size_t x = 0; x < width; ++x) row[x] = source[source_column[x]] & 15;
    }

    // Palette indices straight to YUV 4:2:0, each chroma sample the mean of
    // its four pixels: where a half-block picture is concerned all four
    // are one colour, since every block edge lies on an even row and column.
    void draw_yuv(const PictureJob& job, AVFrame& frame) {
        for (int y = 0; y < frame.height; y += 2) {
            target_indices(job, y, upper_indices.data());
            target_indices(job, y + 1, lower_indices.data());
            std::uint8_t* luma_upper = frame.data[0] + y * frame.linesize[0];
            std::uint8_t* luma_lower = luma_upper + frame.linesize[0];
            std::uint8_t* cb = frame.data[1] + y / 2 * frame.linesize[1];
            std::uint8_t* cr = frame.data[2] + y / 2 * frame.linesize[2];
            for (int x = 0; x < frame.width; x += 2) {
                const Yuv& a = palette_yuv[upper_indices[x]];
                const Yuv& b = palette_yuv[upper_indices[x + 1]];
                const Yuv& c = palette_yuv[lower_indices[x]];
                const Yuv& d = palette_yuv[lower_indices[x + 1]];
                luma_upper[x] = a.y;
                luma_upper[x + 1] = b.y;
                luma_lower[x] = c.y;
                luma_lower[x + 1] = d.y;
                cb[x / 2] = static_cast<std::uint8_t>((a.cb + b.cb + c.cb + d.cb + 2) / 4);
                cr[x / 2] = static_cast<std::uint8_t>((a.cr + b.cr + c.cr + d.cr + 2) / 4);
            }
        }
    }

    // The job's picture as a frame for the encoder.
    bool draw(const PictureJob& job, std::uint64_t frames_end) {
        std::unique_ptr<AVFrame, FrameDeleter> frame(ffmpeg->av_frame_alloc());
        if (!frame) return fail("allocating a frame", AVERROR(ENOMEM));
        frame->format = video->pix_fmt;
        frame->width = video->width;
        frame->height = video->height;
        const int allocated = ffmpeg->av_frame_get_buffer(frame.get(), 0);
        if (allocated < 0) return fail("allocating a frame", allocated);
        if (converter && job.pixels.empty()) {
            draw_yuv(job, *frame);
        } else if (converter) {
            scale(job, *scaled);
            ffmpeg->sws_scale(converter.get(), scaled->data, scaled->linesize, 0, scaled->height, frame->data,
                              frame->linesize);
        } else {
            scale(job, *frame);
        }
        drawn_any = true;
        frames_drawn_for = frames_end;
        return drawn.push({std::move(frame), frames_end, false});
    }

    void run_drawing() {
        while (std::optional<PictureJob> job = pictures.pop()) {
            if (job->last) {
                drawn.push({nullptr, 0, true});
                return;
            }
            // Ticks left out repeat the picture before; before the first
            // one, the screen is black.
            if (job->repeat_until > frames_drawn_for) {
                const bool repeated =
                    drawn_any ? drawn.push({nullptr, job->repeat_until, false}) : draw(PictureJob{}, job->repeat_until);
                if (!repeated) return;
                frames_drawn_for = job->repeat_until;
            }
            if (!draw(*job, job->frames_end)) return;
        }
    }

    // ---- The picture thread.

    void run_pictures() {
        while (std::optional<DrawnPicture> next = drawn.pop()) {
            if (next->last) {
                encode(*video, *video_stream, *video_packet, nullptr);
                return;
            }
            if (next->frame) picture = std::move(next->frame);
            for (; frames_in_file < next->frames_end; ++frames_in_file) {
                picture->pts = static_cast<std::int64_t>(frames_in_file);
                if (!encode(*video, *video_stream, *video_packet, picture.get())) return;
            }
        }
    }

    // ---- The sound thread.

    // Encodes whole audio frames from the queue up to `limit` samples into
    // the file; at the end, also the last short one, padded with silence.
    bool encode_queued_sound(std::uint64_t limit, bool final) {
        while (audio_in_file < limit) {
            const std::uint64_t left = limit - audio_in_file;
            const int wanted = static_cast<int>(std::min<std::uint64_t>(left, audio_frame_samples));
            const int available = ffmpeg->av_audio_fifo_size(queued.get());
            if (!final && (wanted < audio_frame_samples || available < wanted)) return true;
            const int made = ffmpeg->av_frame_make_writable(sound.get());
            if (made < 0) return fail("allocating a frame", made);
            const int taken = ffmpeg->av_audio_fifo_read(queued.get(), reinterpret_cast<void**>(sound->data),
                                                         std::min(wanted, available));
            if (taken < wanted)
                ffmpeg->av_samples_set_silence(sound->data, taken, wanted - taken, 1, audio->sample_fmt);
            sound->nb_samples = wanted;
            sound->pts = static_cast<std::int64_t>(audio_in_file);
            audio_in_file += static_cast<std::uint64_t>(wanted);
            if (!encode(*audio, *audio_stream, *audio_packet, sound.get())) return false;
        }
        return true;
    }

    // Runs chip samples (nullptr: silence; count 0 with nullptr: the
    // resampler's tail) through the resampler into the queue.
    bool resample(const std::int16_t* samples, std::uint64_t count) {
        static const std::int16_t silence[4096] = {};
        do {
            const int chunk = static_cast<int>(std::min<std::uint64_t>(count, std::size(silence)));
            const int out_capacity = ffmpeg->swr_get_out_samples(resampler.get(), chunk);
            resampled.resize(static_cast<std::size_t>(out_capacity) *
                             static_cast<std::size_t>(ffmpeg->av_get_bytes_per_sample(audio->sample_fmt)));
            std::uint8_t* out = resampled.data();
            const std::uint8_t* in = reinterpret_cast<const std::uint8_t*>(samples ? samples : silence);
            const int converted =
                ffmpeg->swr_convert(resampler.get(), &out, out_capacity, count ? &in : nullptr, chunk);
            if (converted < 0) return fail("resampling the sound", converted);
            if (ffmpeg->av_audio_fifo_write(queued.get(), reinterpret_cast<void**>(&out), converted) < converted)
                return fail("queueing the sound", AVERROR(ENOMEM));
            count -= static_cast<std::uint64_t>(chunk);
            if (samples) samples += chunk;
        } while (count > 0);
        return true;
    }

    void run_sound() {
        while (std::optional<SoundJob> job = sounds.pop()) {
            if (job->last) {
                // The resampler's tail, then silence or a cut to the
                // picture's end, then the encoder's tail.
                if (resample(nullptr, 0) && encode_queued_sound(job->limit, true))
                    encode(*audio, *audio_stream, *audio_packet, nullptr);
                return;
            }
            if (job->silence_before > 0 && !resample(nullptr, job->silence_before)) return;
            if (!resample(job->samples.data(), job->samples.size()) || !encode_queued_sound(job->limit, false)) return;
        }
    }

    // ---- The show's thread.

    // Frames of the file that show the ticks before `ticks` (counted from
    // the start tick).
    std::uint64_t frames_before(std::uint64_t ticks) const {
        return video_frames_for_ticks(settings.frame_rate, ticks);
    }

    // 48 kHz samples from the file's start to the end of its frames so far.
    std::uint64_t sound_to_picture_end() const {
        return convert_events(frame_length(settings.frame_rate), frames_promised, length_at_rate(video_audio_rate_hz),
                              Rounding::nearest);
    }

    std::uint64_t picture_end_chip_sample() const {
        const std::uint64_t end_clock = timer_clock_of_show_tick(settings.start_tick) +
                                        events_to_timer_clocks(frame_length(settings.frame_rate), frames_promised,
                                                               Rounding::up);
        return chip_sample_at(end_clock, Rounding::up);
    }

    bool push_picture(std::uint64_t tick, PictureJob job) {
        if (failed) return give_up();
        if (tick < next_tick) {
            refuse("the frame of tick " + std::to_string(tick) + " came after tick " + std::to_string(next_tick - 1));
            return give_up();
        }
        job.repeat_until = frames_before(tick - settings.start_tick);
        job.frames_end = frames_before(tick - settings.start_tick + 1);
        next_tick = tick + 1;
        frames_promised = job.frames_end;
        return pictures.push(std::move(job)) || give_up();
    }

    bool push_audio(std::uint64_t first_sample, const std::int16_t* samples, std::size_t count) {
        if (failed) return give_up();
        const std::uint64_t start_of_file = first_chip_sample(settings.start_tick);
        if (first_sample < start_of_file) {
            const std::uint64_t dropped = std::min<std::uint64_t>(start_of_file - first_sample, count);
            first_sample += dropped;
            samples += dropped;
            count -= static_cast<std::size_t>(dropped);
            if (count == 0) return true;
        }
        if (first_sample < next_chip_sample) {
            refuse("sound for chip sample " + std::to_string(first_sample) + " came after sample " +
                   std::to_string(next_chip_sample - 1));
            return give_up();
        }
        SoundJob job{first_sample - next_chip_sample, {samples, samples + count}, sound_to_picture_end(), false};
        next_chip_sample = first_sample + count;
        return sounds.push(std::move(job)) || give_up();
    }

    void add_chapters_to_file() {
        std::stable_sort(chapters.begin(), chapters.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < chapters.size(); ++i) {
            const std::uint64_t start = std::max(chapters[i].first, settings.start_tick);
            const std::uint64_t end = std::min(i + 1 < chapters.size() ? chapters[i + 1].first : next_tick, next_tick);
            if (start >= end) continue;
            auto* chapter = static_cast<AVChapter*>(ffmpeg->av_mallocz(sizeof(AVChapter)));
            void* grown = ffmpeg->av_realloc_array(format->chapters, format->nb_chapters + 1, sizeof(AVChapter*));
            if (grown) format->chapters = static_cast<AVChapter**>(grown);
            if (!chapter || !grown) {
                ffmpeg->av_free(chapter);
                return;
            }
            chapter->id = static_cast<std::int64_t>(format->nb_chapters) + 1;
            chapter->time_base = tick_time_base();
            chapter->start = static_cast<std::int64_t>(start - settings.start_tick);
            chapter->end = static_cast<std::int64_t>(end - settings.start_tick);
            ffmpeg->av_dict_set(&chapter->metadata, "title", chapters[i].second.c_str(), 0);
            format->chapters[format->nb_chapters++] = chapter;
        }
    }

    bool finish() {
        if (failed) return give_up();
        PictureJob last_picture;
        last_picture.last = true;
        SoundJob last_sound;
        last_sound.limit = sound_to_picture_end();
        last_sound.last = true;
        if (!pictures.push(std::move(last_picture)) || !sounds.push(std::move(last_sound))) return give_up();
        drawing_thread.join();
        picture_thread.join();
        sound_thread.join();
        // A write that failed is the file's own fault, already told.
        if (failed || file->failed()) return give_up();
        add_chapters_to_file();
        const int trailer = ffmpeg->av_write_trailer(format);
        if (trailer < 0) {
            fail("writing the index", trailer);
            return give_up();
        }
        ffmpeg->avio_flush(format->pb);
        if (format->pb->error < 0) {
            fail("writing", format->pb->error);
            return give_up();
        }
        finished = true;
        release();
        return true;
    }
};

std::uint64_t video_frames_for_ticks(VideoFrameRate rate, std::uint64_t ticks) {
    // Frame k shows the tick on screen at its start: the frames before the
    // end of `ticks` are those that start before it.
    return convert_events(show_tick, ticks, frame_length(rate), Rounding::up);
}

std::string check_video_path(const std::string& path) {
    const std::string problem = format_problem(path);
    return problem.empty() ? problem : path + ": " + problem;
}

VideoEncoder::VideoEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoEncoder::~VideoEncoder() = default;

std::unique_ptr<VideoEncoder> VideoEncoder::open(OutputFile& file, const VideoSettings& settings) {
    auto state = std::make_unique<State>();
    State& s = *state;
    s.file = &file;
    s.settings = settings;
    s.next_tick = settings.start_tick;
    s.next_chip_sample = first_chip_sample(settings.start_tick);
    if (const std::string problem = format_problem(file.path()); !problem.empty()) {
        s.refuse(problem);
    } else if (settings.scale < 1 || settings.scale > 2) {
        s.refuse("picture scale " + std::to_string(settings.scale) + " is not 1 or 2");
    } else {
        // Faults come back as one line each; the libraries' own chatter
        // would run through the progress line.
        ffmpeg->av_log_set_level(AV_LOG_QUIET);
        s.container = container_for(file.path());
        s.delay_in_track_header = std::strcmp(s.container->muxer, "mp4") != 0;
        const int made =
            ffmpeg->avformat_alloc_output_context2(&s.format, nullptr, s.container->muxer, file.path().c_str());
        if (made < 0) s.fail("setting up the " + std::string(s.container->muxer) + " file", made);
    }
    if (!s.failed) s.open_video(ffmpeg->avcodec_find_encoder_by_name(s.container->video_codec));
    if (!s.failed) s.open_audio(ffmpeg->avcodec_find_encoder_by_name(s.container->audio_codec));
    if (!s.failed) s.open_file();
    if (s.failed) {
        s.give_up();
        return nullptr;
    }
    s.drawing_thread = std::thread([&s] { s.run_drawing(); });
    s.picture_thread = std::thread([&s] { s.run_pictures(); });
    s.sound_thread = std::thread([&s] { s.run_sound(); });
    return std::unique_ptr<VideoEncoder>(new VideoEncoder(std::move(state)));
}

bool VideoEncoder::push_frame(std::uint64_t tick, const std::uint8_t* palette_indices) {
    PictureJob job;
    job.indices.assign(palette_indices, palette_indices + video_source_width * video_source_height);
    return state_->push_picture(tick, std::move(job));
}

bool VideoEncoder::push_frame(std::uint64_t tick, const std::uint32_t* pixels) {
    PictureJob job;
    job.pixels.assign(pixels, pixels + video_source_width * video_source_height);
    return state_->push_picture(tick, std::move(job));
}

bool VideoEncoder::push_audio(std::uint64_t first_sample, const std::int16_t* samples, std::size_t count) {
    return state_->push_audio(first_sample, samples, count);
}

void VideoEncoder::add_chapter(std::uint64_t tick, const std::string& title) {
    state_->chapters.emplace_back(tick, title);
}

bool VideoEncoder::finish() { return state_->finish(); }

std::uint64_t VideoEncoder::ticks_pushed() const { return state_->next_tick - state_->settings.start_tick; }

std::uint64_t VideoEncoder::picture_end_chip_sample() const { return state_->picture_end_chip_sample(); }

}  // namespace intro::host
