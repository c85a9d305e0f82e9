#include "platform/host/video/video_muxer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/host/show_clock.h"
#include "platform/host/video/video_timestamps.h"

namespace intro::host {

namespace {

// The muxer's writes reach the file in pieces of this size.
constexpr int file_buffer_bytes = 1 << 16;
// Cue times in milliseconds.
constexpr AVRational subtitle_time_base = {1, 1000};

// MP4's text sample description (3GPP timed text, tx3g): white text centred
// at the bottom on no background, in a sans-serif font of the player's.
std::vector<std::uint8_t> timed_text_description() {
    static const char font[] = "Sans-Serif";
    const std::uint8_t font_length = sizeof font - 1;
    std::vector<std::uint8_t> bytes = {
        0,    0,    0,    0,                 // display flags
        1,    0xFF,                          // justified: centre, bottom
        0,    0,    0,    0,                 // background: clear
        0,    0,    0,    0,    0, 0, 0, 0,  // text box: the player's
        0,    0,    0,    0,                 // style from the first character to the last
        0,    1,                             // font 1
        0,    18,                            // plain, 18 point
        0xFF, 0xFF, 0xFF, 0xFF,              // white
    };
    const std::uint32_t table_size = 8 + 2 + 2 + 1 + font_length;
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(table_size >> shift));
    for (const char c : {'f', 't', 'a', 'b'}) bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.insert(bytes.end(), {0, 1, 0, 1, font_length});
    bytes.insert(bytes.end(), font, font + font_length);
    return bytes;
}

// A timed text of one language.
struct TimedText {
    std::uint64_t first_tick, end_tick;
    std::string text;
};

std::vector<TimedText> texts_of(const std::vector<SubtitleCue>& cues, bool english) {
    std::vector<TimedText> texts;
    for (const SubtitleCue& cue : cues) {
        const std::string& text = english ? cue.english : cue.finnish;
        if (!text.empty()) texts.push_back({cue.first_tick, cue.end_tick, text});
    }
    return texts;
}

// MP4's timed text shows one sample at a time, one after another: each
// stretch between two cue times shows every row on the screen then, a line
// each, in the order typed, and an empty sample fills each stretch with
// none, from the start to the end. (Its muxer, in fragments, otherwise
// puts in empty samples of its own that end the cues at the wrong times.)
std::vector<TimedText> one_at_a_time(const std::vector<TimedText>& texts, std::uint64_t start_tick,
                                     std::uint64_t end_tick) {
    std::vector<std::uint64_t> times = {start_tick, end_tick};
    for (const TimedText& text : texts) times.insert(times.end(), {text.first_tick, text.end_tick});
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    std::vector<TimedText> stretches;
    for (std::size_t i = 0; i + 1 < times.size(); ++i) {
        std::string lines;
        for (const TimedText& text : texts)
            if (text.first_tick <= times[i] && times[i] < text.end_tick)
                lines += (lines.empty() ? "" : "\n") + text.text;
        if (times[i] >= start_tick && times[i + 1] <= end_tick) stretches.push_back({times[i], times[i + 1], lines});
    }
    return stretches;
}

}  // namespace

VideoMuxer::~VideoMuxer() {
    if (!context_) return;
    if (context_->pb) FfmpegFree{}(context_->pb);
    ffmpeg().avformat_free_context(context_);
}

bool VideoMuxer::open(const VideoFormat& format, const MediaTags& tags) {
    format_ = &format;
    const int made = ffmpeg().avformat_alloc_output_context2(&context_, nullptr, format.muxer, file_.path().c_str());
    if (made < 0) return fault_.record("setting up the " + std::string(format.muxer) + " file", made);
    // Each muxer writes these as its players read them: MP4's item list
    // (title, day, comment), Matroska's segment title and tags.
    for (const auto& [key, value] : {std::pair{"title", &tags.title}, {"date", &tags.year}, {"comment", &tags.comment}})
        if (!value->empty()) ffmpeg().av_dict_set(&context_->metadata, key, value->c_str(), 0);
    return true;
}

bool VideoMuxer::wants_global_header() const { return context_->oformat->flags & AVFMT_GLOBALHEADER; }

AVStream* VideoMuxer::add_stream(const AVCodecContext& codec, const std::string& what) {
    AVStream* stream = ffmpeg().avformat_new_stream(context_, nullptr);
    if (!stream) {
        fault_.record("adding " + what, AVERROR(ENOMEM));
        return nullptr;
    }
    const int copied = ffmpeg().avcodec_parameters_from_context(stream->codecpar, &codec);
    if (copied < 0) {
        fault_.record("adding " + what, copied);
        return nullptr;
    }
    stream->time_base = codec.time_base;
    return stream;
}

// ---- The file, through the OutputFile. Writes come from the encoding
// threads under the lock, or from the show's thread while none runs.

int VideoMuxer::write_to_file(void* opaque, std::uint8_t* bytes, int size) {
    return static_cast<VideoMuxer*>(opaque)->file_.write(bytes, static_cast<std::size_t>(size)) ? size : AVERROR(EIO);
}

// avio_seek hands on absolute places only. The file's size (AVSEEK_SIZE)
// is not told: these muxers do not ask for it.
std::int64_t VideoMuxer::seek_in_file(void* opaque, std::int64_t offset, int whence) {
    if (whence != SEEK_SET || offset < 0) return AVERROR(ENOSYS);
    return static_cast<VideoMuxer*>(opaque)->file_.seek(static_cast<std::uint64_t>(offset)) ? offset : AVERROR(EIO);
}

// The muxer's context on the file, seeking where the file can (to fill in
// sizes and indexes at the end).
AVIOContext* VideoMuxer::file_io() {
    auto* buffer = static_cast<unsigned char*>(ffmpeg().av_malloc(file_buffer_bytes));
    if (!buffer) return nullptr;
    AVIOContext* io = ffmpeg().avio_alloc_context(buffer, file_buffer_bytes, 1, this, nullptr, write_to_file,
                                                  file_.seekable() ? seek_in_file : nullptr);
    if (!io) ffmpeg().av_free(buffer);
    return io;
}

bool VideoMuxer::add_subtitle_streams(const VideoSettings& settings) {
    if (format_->subtitle_codec == AV_CODEC_ID_NONE || settings.subtitles.empty()) return true;
    for (const bool english : {false, true}) {
        if (!english && format_->english_subtitles_only) continue;
        AVStream* stream = ffmpeg().avformat_new_stream(context_, nullptr);
        if (!stream) return fault_.record("adding the subtitles", AVERROR(ENOMEM));
        stream->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
        stream->codecpar->codec_id = format_->subtitle_codec;
        // MP4's muxer ends a timed text when another stream's packet comes
        // after it, comparing their times as plain numbers: on the
        // picture's time base, the finest of the file's, no other stream's
        // numbers run ahead of the text's.
        stream->time_base =
            format_->subtitle_codec == AV_CODEC_ID_MOV_TEXT ? context_->streams[0]->time_base : subtitle_time_base;
        // Off unless the viewer asks.
        stream->disposition = 0;
        ffmpeg().av_dict_set(&stream->metadata, "language", english ? "eng" : "fin", 0);
        ffmpeg().av_dict_set(&stream->metadata, "title", english ? "English" : "Suomeksi", 0);
        if (format_->subtitle_codec == AV_CODEC_ID_MOV_TEXT) {
            const std::vector<std::uint8_t> description = timed_text_description();
            auto* extradata =
                static_cast<std::uint8_t*>(ffmpeg().av_mallocz(description.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!extradata) return fault_.record("adding the subtitles", AVERROR(ENOMEM));
            std::copy(description.begin(), description.end(), extradata);
            stream->codecpar->extradata = extradata;
            stream->codecpar->extradata_size = static_cast<int>(description.size());
        }
        subtitles_.push_back({stream->index, english});
    }
    return true;
}

// Every cue as a packet of its stream, on the time base the header chose:
// the text itself (MP4's with its length before it).
bool VideoMuxer::queue_subtitles(const VideoSettings& settings) {
    const bool sized = format_->subtitle_codec == AV_CODEC_ID_MOV_TEXT;
    for (const Subtitles& subtitles : subtitles_) {
        const AVStream& stream = *context_->streams[subtitles.stream];
        std::vector<TimedText> texts = texts_of(settings.subtitles, subtitles.english);
        if (sized) texts = one_at_a_time(texts, settings.start_tick, settings.end_tick);
        for (const TimedText& cue : texts) {
            const std::string& text = cue.text;
            Owned<AVPacket> packet(ffmpeg().av_packet_alloc());
            const int size = static_cast<int>(text.size()) + (sized ? 2 : 0);
            if (!packet || ffmpeg().av_new_packet(packet.get(), size) < 0)
                return fault_.record("adding the subtitles", AVERROR(ENOMEM));
            std::uint8_t* data = packet->data;
            if (sized) {
                *data++ = static_cast<std::uint8_t>(text.size() >> 8);
                *data++ = static_cast<std::uint8_t>(text.size());
            }
            std::copy(text.begin(), text.end(), data);
            const auto at = [&](std::uint64_t tick) {
                return ffmpeg().av_rescale_q(static_cast<std::int64_t>(cue_ms(tick, settings.start_tick)),
                                             subtitle_time_base, stream.time_base);
            };
            packet->pts = packet->dts = at(cue.first_tick);
            packet->duration = at(cue.end_tick) - packet->pts;
            packet->stream_index = subtitles.stream;
            packet->flags |= AV_PKT_FLAG_KEY;
            waiting_[static_cast<std::size_t>(subtitles.stream)].push_back(std::move(packet));
        }
    }
    return true;
}

bool VideoMuxer::start(const VideoSettings& settings) {
    context_->pb = file_io();
    if (!context_->pb) return fault_.record("setting up the file", AVERROR(ENOMEM));
    waiting_.resize(context_->nb_streams);
    FfmpegOptions options;
    set_up_muxer(*format_, settings, options);
    // Chapters after the set-up, before the header: the header holds them
    // (Matroska's, for a pipe too), and the MP4 muxer makes no text track
    // of them (video_formats.cpp).
    const int initialised = ffmpeg().avformat_init_output(context_, options.get());
    if (initialised < 0) return fault_.record("writing the header", initialised);
    if (!add_chapters(settings.chapters, settings.start_tick, settings.end_tick))
        return fault_.record("adding the chapters", AVERROR(ENOMEM));
    const int header = ffmpeg().avformat_write_header(context_, nullptr);
    if (header < 0) return fault_.record("writing the header", header);
    std::lock_guard lock(lock_);
    return queue_subtitles(settings);
}

bool VideoMuxer::write(AVPacket& packet) {
    Owned<AVPacket> kept(ffmpeg().av_packet_alloc());
    if (!kept) return fault_.record("keeping a packet", AVERROR(ENOMEM));
    ffmpeg().av_packet_move_ref(kept.get(), &packet);
    std::lock_guard lock(lock_);
    waiting_[static_cast<std::size_t>(kept->stream_index)].push_back(std::move(kept));
    return write_in_order(false);
}

// Writes the earliest waiting packet while every stream has one (or, at
// the end, while any has).
bool VideoMuxer::write_in_order(bool all) {
    for (;;) {
        std::deque<Owned<AVPacket>>* earliest = nullptr;
        for (std::size_t i = 0; i < waiting_.size(); ++i) {
            auto& queue = waiting_[i];
            if (queue.empty()) {
                if (all || is_subtitles(static_cast<int>(i))) continue;
                return true;
            }
            if (!earliest) {
                earliest = &queue;
                continue;
            }
            const AVPacket& a = *queue.front();
            const AVPacket& b = *earliest->front();
            if (ffmpeg().av_compare_ts(a.dts, context_->streams[a.stream_index]->time_base, b.dts,
                                       context_->streams[b.stream_index]->time_base) < 0)
                earliest = &queue;
        }
        if (!earliest) return true;
        const int written = ffmpeg().av_write_frame(context_, earliest->front().get());
        earliest->pop_front();
        if (written < 0) return fault_.record("writing", written);
    }
}

bool VideoMuxer::is_subtitles(int stream) const {
    return std::any_of(subtitles_.begin(), subtitles_.end(), [&](const Subtitles& s) { return s.stream == stream; });
}

bool VideoMuxer::add_chapters(VideoChapters chapters, std::uint64_t start_tick, std::uint64_t end_tick) {
    std::stable_sort(chapters.begin(), chapters.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const std::uint64_t start = std::max(chapters[i].first, start_tick);
        const std::uint64_t end = std::min(i + 1 < chapters.size() ? chapters[i + 1].first : end_tick, end_tick);
        if (start >= end) continue;
        auto* chapter = static_cast<AVChapter*>(ffmpeg().av_mallocz(sizeof(AVChapter)));
        void* grown = ffmpeg().av_realloc_array(context_->chapters, context_->nb_chapters + 1, sizeof(AVChapter*));
        if (grown) context_->chapters = static_cast<AVChapter**>(grown);
        if (!chapter || !grown) {
            ffmpeg().av_free(chapter);
            return false;
        }
        chapter->id = static_cast<std::int64_t>(context_->nb_chapters) + 1;
        chapter->time_base = time_base_of(show_tick);
        chapter->start = static_cast<std::int64_t>(start - start_tick);
        chapter->end = static_cast<std::int64_t>(end - start_tick);
        ffmpeg().av_dict_set(&chapter->metadata, "title", chapters[i].second.c_str(), 0);
        context_->chapters[context_->nb_chapters++] = chapter;
    }
    return true;
}

bool VideoMuxer::finish() {
    {
        std::lock_guard lock(lock_);
        if (!write_in_order(true)) return false;
    }
    const int trailer = ffmpeg().av_write_trailer(context_);
    if (trailer < 0) return fault_.record("writing the index", trailer);
    ffmpeg().avio_flush(context_->pb);
    if (context_->pb->error < 0) return fault_.record("writing", context_->pb->error);
    return true;
}

}  // namespace intro::host
