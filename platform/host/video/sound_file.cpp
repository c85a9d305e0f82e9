/*
 * Encodes chip samples into a sound file as they arrive. open builds the muxer and the sound
 * encoder on it, push lines samples up with what came before, and finish pads to the end and
 * completes the file. They share one State, whose fault, once recorded, makes push and finish
 * return false.
 */
#include "platform/host/video/sound_file.h"

#include <algorithm>
#include <limits>

#include "platform/host/video/encoder.h"
#include "platform/host/video/encoder_fault.h"
#include "platform/host/video/video_formats.h"
#include "platform/host/video/video_muxer.h"
#include "platform/host/video/video_sound.h"

namespace intro::host {

std::string check_sound_path(const std::string& path) {
    const std::string problem = video_format_problem(path, {}, {MediaKind::sound});
    return problem.empty() ? problem : path + ": " + problem;
}

struct SoundFileEncoder::State {
    OutputFile* file = nullptr;
    const VideoFormat* format = nullptr;
    EncoderFault fault{[] {}};  // one thread: nothing else to stop
    std::unique_ptr<VideoMuxer> muxer;
    std::unique_ptr<VideoSound> sound;
    std::uint64_t first_sample = 0;  // the chip sample at the file's start
    std::uint64_t next_sample = 0;   // where the sound goes on from
    bool finished = false;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        // The sound was built on the muxer, so it goes first.
        sound.reset();
        muxer.reset();
        // A failed open ends here too, as its State dies on return; this hands the recorded reason
        // to the file.
        if (!finished) file->fail(fault.happened() ? fault.reason() : "the encoder was stopped before the end");
    }

    // Samples of the file's rate from its start to chip sample `end`.
    std::uint64_t file_samples_to(std::uint64_t end) const {
        // The min keeps an `end` before the file's start from wrapping: with first_sample 1000,
        // 900 gives 0 and 1500 gives 500.
        const std::uint64_t chip = end - std::min(end, first_sample);
        if (format->chip_rate) return chip;
        return convert_events(chip_sample_length, chip, length_at_rate(video_audio_rate_hz), Rounding::nearest);
    }
};

SoundFileEncoder::SoundFileEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
SoundFileEncoder::~SoundFileEncoder() = default;

std::unique_ptr<SoundFileEncoder> SoundFileEncoder::open(OutputFile& file, std::uint64_t first_sample,
                                                         const MediaTags& tags) {
    auto state = std::make_unique<State>();
    State& s = *state;
    s.file = &file;
    s.first_sample = s.next_sample = first_sample;
    if (const std::string problem = video_format_problem(file.path(), {}, {MediaKind::sound}); !problem.empty()) {
        s.fault.record(problem);
        return nullptr;
    }
    // The check above has loaded FFmpeg, without which ffmpeg() aborts, and has matched the path,
    // so the format found next is not null.
    ffmpeg().av_log_set_level(AV_LOG_QUIET);
    s.format = video_format_for(file.path(), {}, {MediaKind::sound});
    s.muxer = std::make_unique<VideoMuxer>(file, s.fault);
    s.sound = std::make_unique<VideoSound>(*s.format, *s.muxer, s.fault);
    if (!s.muxer->open(*s.format, tags) || !s.sound->open() || !s.muxer->start({})) return nullptr;
    return std::unique_ptr<SoundFileEncoder>(new SoundFileEncoder(std::move(state)));
}

bool SoundFileEncoder::push(std::uint64_t first_sample, const std::int16_t* samples, std::size_t count) {
    State& s = *state_;
    if (s.fault.happened()) return false;
    // Samples already taken are cut as well: with next_sample at 500, 100 samples from 480 lose 20
    // and go on as 80 from 500.
    if (first_sample < s.next_sample) {
        const std::uint64_t dropped = std::min<std::uint64_t>(s.next_sample - first_sample, count);
        samples += dropped;
        count -= static_cast<std::size_t>(dropped);
        first_sample += dropped;
    }
    if (count == 0) return true;
    // Not negative after the cut above; samples from 510 with next_sample at 500 put 10 of silence
    // first.
    const std::uint64_t gap = first_sample - s.next_sample;
    s.next_sample = first_sample + count;
    return (gap == 0 || s.sound->resample(nullptr, gap)) && s.sound->resample(samples, count) &&
           s.sound->encode_queued(std::numeric_limits<std::uint64_t>::max(), false);
}

bool SoundFileEncoder::finish(std::uint64_t end_sample) {
    State& s = *state_;
    if (s.fault.happened() || s.file->failed()) return false;
    if (!s.sound->finish(s.file_samples_to(end_sample)) || !s.muxer->finish()) return false;
    // Set only once both parts have finished; until then the destructor fails the file.
    s.finished = true;
    return true;
}

}  // namespace intro::host
