// The music alone as a file, in the format its name ends in: .flac and
// .wav with the chip's very samples at its own rate (as --wav writes them),
// .ogg (Vorbis), .opus and .mp3 at 48 kHz, resampled as the video's sound
// is; with the show's tags. Encoded on the thread that plays the chip, as
// it plays: the headless run goes as fast as the chip and the encoder go.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/output_file.h"
#include "platform/host/video/video_settings.h"

namespace intro::host {

// Empty when `path` ends in a sound format this build can write; else one
// line that says why, naming the path.
std::string check_sound_path(const std::string& path);

class SoundFileEncoder {
public:
    // The encoder and the header in `file` (created; its path's ending
    // chooses the format), whose sound begins with chip sample
    // `first_sample`; nullptr when that fails, with the file failed.
    static std::unique_ptr<SoundFileEncoder> open(OutputFile& file, std::uint64_t first_sample, const MediaTags& tags);
    ~SoundFileEncoder();
    SoundFileEncoder(const SoundFileEncoder&) = delete;
    SoundFileEncoder& operator=(const SoundFileEncoder&) = delete;

    // Chip samples from `first_sample` on; a gap is silence, samples before
    // the file's first are dropped.
    bool push(std::uint64_t first_sample, const std::int16_t* samples, std::size_t count);
    // The sound up to chip sample `end_sample` (padded with silence), and
    // the file completed; the caller then commits it. False has failed it.
    bool finish(std::uint64_t end_sample);

    struct State;

private:
    explicit SoundFileEncoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace intro::host
