// The emulated chip and the audio paths: the YM3812's waveform gate, its
// pitch, and the timing of the music in the rendered samples, checked
// against the timer's own grid and against AdPlug's player.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fm_recorder.h"
#include "music/opl.h"
#include "platform/host/audio/capture.h"
#include "platform/host/audio/chip_samples.h"
#include "platform/host/audio/fm_ports.h"
#include "platform/host/audio/live.h"
#include "platform/host/audio/opl_chip.h"
#include "platform/host/audio/wav.h"
#include "platform/host/show_clock.h"
#include "platform/pc/machine.h"
#include "platform/pc/timebase.h"
#include "song_driver.h"
#include "test_paths.h"
#include "wav_file.h"

namespace {

using namespace intro;
using namespace intro::testing;
using host::OplChip;

constexpr double sample_rate = 49716.0;
// One tick at divisor 16384 in chip samples.
constexpr double samples_per_tick = 16384.0 / 24.0;

// ---- The chip.

std::vector<std::int16_t> render(OplChip& chip, std::uint32_t count) {
    std::vector<std::int16_t> out(count);
    host::opl_chip_render(chip, out.data(), count);
    return out;
}

// Channel 0 as one sine-wave carrier: the modulator is silent.
void pure_tone(OplChip& chip, std::uint8_t b0, std::uint8_t a0) {
    host::opl_chip_reset(chip);
    const std::uint8_t setup[][2] = {{0x20, 0x21}, {0x23, 0x21}, {0x40, 0x3F}, {0x43, 0x00}, {0x60, 0xF0},
                                     {0x63, 0xF0}, {0x80, 0x00}, {0x83, 0x00}, {0xC0, 0x00}};
    for (const auto& w : setup) host::opl_chip_write(chip, w[0], w[1]);
    host::opl_chip_write(chip, 0xA0, a0);
    host::opl_chip_write(chip, 0xB0, b0);
}

TEST(ChipTest, WaveformRegistersWaitForTheGate) {
    static OplChip sine, gated;
    pure_tone(sine, 0x31, 0x57);
    pure_tone(gated, 0x31, 0x57);
    host::opl_chip_write(gated, 0xE3, 0x01);  // half-sine, while register 0x01 bit 5 is clear
    EXPECT_EQ(render(sine, 4000), render(gated, 4000));
    host::opl_chip_write(gated, 0x01, 0x20);  // the gate opens: the written waveform applies
    const std::vector<std::int16_t> half = render(gated, 4000);
    EXPECT_NE(render(sine, 4000), half);
    int negative = 0;
    for (const std::int16_t s : half) negative += s < -64;
    EXPECT_EQ(negative, 0) << "a half-sine has no negative half";
    host::opl_chip_write(gated, 0x01, 0x00);  // closed again: back to the sine
    EXPECT_EQ(render(sine, 4000), render(gated, 4000));
}

TEST(ChipTest, PitchFollowsTheChipFormula) {
    // f = F * 49716 / 2^(20 - block) for multiplier 1.
    struct Case {
        std::uint16_t fnum;
        std::uint8_t block;
    };
    for (const Case c : {Case{0x157, 4}, Case{0x202, 3}, Case{0x3FF, 5}}) {
        static OplChip chip;
        pure_tone(chip, static_cast<std::uint8_t>(0x20 | (c.block << 2) | (c.fnum >> 8)),
                  static_cast<std::uint8_t>(c.fnum));
        const std::vector<std::int16_t> s = render(chip, 49716);
        double first = -1, last = -1;
        int crossings = 0;
        for (std::size_t i = 1000; i < s.size(); ++i)
            if (s[i - 1] < 0 && s[i] >= 0) {
                const double at = static_cast<double>(i - 1) + s[i - 1] / static_cast<double>(s[i - 1] - s[i]);
                if (first < 0) first = at;
                last = at;
                ++crossings;
            }
        const double measured = (crossings - 1) * sample_rate / (last - first);
        const double expected = c.fnum * sample_rate / std::ldexp(1.0, 20 - c.block);
        EXPECT_NEAR(measured, expected, expected * 1e-4) << "F-number " << c.fnum << " block " << int{c.block};
    }
}

// ---- Moving a chip on without making its samples.

// Channel 0 keyed on: `modulator` and `carrier` are their 0x20 registers
// (tremolo, vibrato, sustain, multiplier), `attack` both operators' attack
// rate, `feedback` the modulator's, sustain level 0.
void keyed_note(OplChip& chip, std::uint8_t modulator, std::uint8_t carrier, std::uint8_t attack,
                std::uint8_t feedback) {
    host::opl_chip_reset(chip);
    const auto rates = static_cast<std::uint8_t>(attack << 4 | 0x04);
    const std::uint8_t setup[][2] = {{0xBD, 0xC0},    {0x20, modulator},
                                     {0x23, carrier}, {0x40, 0x10},
                                     {0x43, 0x00},    {0x60, rates},
                                     {0x63, rates},   {0x80, 0x00},
                                     {0x83, 0x00},    {0xC0, static_cast<std::uint8_t>(feedback << 1)},
                                     {0xA0, 0x57},    {0xB0, 0x31}};
    for (const auto& w : setup) host::opl_chip_write(chip, w[0], w[1]);
}

// A chip whose envelopes hold moves on to exactly where rendering takes it:
// its phases, its tremolo and vibrato positions, its envelope clock. Without
// feedback nothing else remembers the samples skipped.
TEST(ChipSkipTest, LeavesTheStateThatRenderingTheSamplesWould) {
    static OplChip skipped, rendered;
    // Tremolo on both operators, the carrier at twice the frequency, attack at once.
    for (OplChip* chip : {&skipped, &rendered}) keyed_note(*chip, 0xA1, 0xA2, 15, 0);
    render(skipped, 100);
    render(rendered, 100);
    // Not a whole number of tremolo, vibrato or envelope clock periods.
    constexpr std::uint32_t count = 125'001;
    ASSERT_TRUE(host::opl_chip_skip(skipped, count));
    render(rendered, count);
    EXPECT_EQ(render(skipped, 20'000), render(rendered, 20'000));
    // What only sounds later: the vibrato's position, and the rhythm
    // section's noise, heard through the hi-hat (channel 7's first operator).
    const std::uint8_t later[][2] = {{0x20, 0xE1}, {0x31, 0x01}, {0x51, 0x00}, {0x71, 0xF4},
                                     {0x91, 0x00}, {0xA7, 0x57}, {0xB7, 0x11}, {0xBD, 0xE1}};
    for (OplChip* chip : {&skipped, &rendered})
        for (const auto& w : later) host::opl_chip_write(*chip, w[0], w[1]);
    const std::vector<std::int16_t> heard = render(rendered, 20'000);
    EXPECT_EQ(render(skipped, 20'000), heard);
    EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 1000) << "the notes sound";
}

// Every frequency multiplier the chip has (0x20-0x35's low nibble: 1/2, 1,
// 2 ... 10, 10, 12, 12, 15, 15) moves an operator's phase on as rendering
// does, each on the modulator and on the carrier.
TEST(ChipSkipTest, EveryMultiplierMovesThePhaseAsRenderingDoes) {
    for (std::uint8_t multiplier = 0; multiplier < 16; ++multiplier) {
        static OplChip skipped, rendered;
        const auto modulator = static_cast<std::uint8_t>(0x20 | multiplier);
        const auto carrier = static_cast<std::uint8_t>(0x20 | (multiplier + 7) % 16);
        for (OplChip* chip : {&skipped, &rendered}) keyed_note(*chip, modulator, carrier, 15, 0);
        render(skipped, 100);
        render(rendered, 100);
        constexpr std::uint32_t count = 12'345;
        ASSERT_TRUE(host::opl_chip_skip(skipped, count)) << int{multiplier};
        render(rendered, count);
        EXPECT_EQ(render(skipped, 2'000), render(rendered, 2'000)) << "multiplier " << int{multiplier};
    }
}

// An envelope on its way (a slow attack, a release), vibrato or the rhythm
// section: the chip cannot be moved on by its phases alone.
TEST(ChipSkipTest, RefusedWhileAnythingButThePhasesMoves) {
    static OplChip chip;
    keyed_note(chip, 0x21, 0x21, 4, 0);
    render(chip, 10);
    EXPECT_FALSE(host::opl_chip_skip(chip, 1000)) << "attack rate 4 takes a while";
    render(chip, 49'716);
    EXPECT_TRUE(host::opl_chip_skip(chip, 1000)) << "at full level";
    host::opl_chip_write(chip, 0xB0, 0x11);  // key off: the release begins
    render(chip, 10);
    EXPECT_FALSE(host::opl_chip_skip(chip, 1000)) << "releasing";
    keyed_note(chip, 0x61, 0x21, 15, 0);
    render(chip, 10);
    EXPECT_FALSE(host::opl_chip_skip(chip, 1000)) << "vibrato";
    keyed_note(chip, 0x21, 0x21, 15, 0);
    host::opl_chip_write(chip, 0xBD, 0x20);
    render(chip, 10);
    EXPECT_FALSE(host::opl_chip_skip(chip, 1000)) << "rhythm section";
}

std::vector<std::int16_t> kept_samples;
void keep(std::uint64_t, const std::int16_t* samples, std::uint32_t count) {
    kept_samples.insert(kept_samples.end(), samples, samples + count);
}

// With feedback, each operator also remembers its last two outputs: the
// samples made just before the first one kept bring that back, even at the
// strongest feedback and through a slow attack, which is made, not skipped.
TEST(ChipSkipTest, KeptSamplesFromAStartAreThoseOfTheChipThatMadeThemAll) {
    for (const std::uint8_t feedback : {std::uint8_t{1}, std::uint8_t{4}, std::uint8_t{7}}) {
        static host::ChipSamples whole, from_start;
        constexpr std::uint64_t start = 200'000, end = start + 30'000;
        host::chip_samples_reset(whole);
        host::chip_samples_reset(from_start, start);
        for (host::ChipSamples* sound : {&whole, &from_start}) keyed_note(sound->chip, 0x21, 0x22, 6, feedback);
        kept_samples.clear();
        host::chip_samples_render_to(whole, end, keep);
        const std::vector<std::int16_t> all(kept_samples.begin() + start, kept_samples.end());
        kept_samples.clear();
        host::chip_samples_render_to(from_start, end, keep);
        EXPECT_EQ(kept_samples, all) << "feedback " << int{feedback};
    }
}

// ---- Rendered music.

// Runs the song from the start through the timer interrupt, as the show
// does, for `ticks` ticks, into a WAV and (if named) a capture; on a machine
// reset before, with the writes recorded when `record` is set.
void play_song(std::uint32_t ticks, const std::string& wav, const std::string& capture, bool record = false) {
    host::reset_machine();
    if (record) start_fm_recording();
    host::attach_fm_ports();
    host::OutputFile wav_file, capture_file;
    std::string complaint;
    ASSERT_TRUE(wav_file.create("--wav", wav, complaint)) << complaint;
    host::start_wav(wav_file);
    if (!capture.empty()) {
        ASSERT_TRUE(capture_file.create("--opl-capture", capture, complaint)) << complaint;
        host::start_capture(capture_file);
    }
    drive_song(ticks);
    host::finish_wav();
    host::finish_capture();
    host::detach_fm_ports();
    stop_fm_recording();
    EXPECT_TRUE(wav_file.commit(complaint)) << complaint;
    if (!capture.empty()) {
        EXPECT_TRUE(capture_file.commit(complaint)) << complaint;
    }
}

struct PipedWav {
    std::string bytes;    // all that came through the pipe
    std::string failure;  // the complaint at commit, if any
};

// The song for `ticks` ticks into a WAV on a pipe, read on the other end.
PipedWav play_song_into_a_pipe(std::uint32_t ticks, std::optional<std::uint64_t> run_samples) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    PipedWav piped;
    std::thread reader([&] {
        char buffer[65536];
        for (ssize_t n = 0; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            piped.bytes.append(buffer, static_cast<std::size_t>(n));
    });
    host::reset_machine();
    host::attach_fm_ports();
    {
        host::OutputFile file;
        std::string complaint;
        const bool created = file.create("--wav", "/dev/fd/" + std::to_string(ends[1]), complaint);
        ::close(ends[1]);
        if (created) {
            host::start_wav(file, 0, run_samples);
            drive_song(ticks);
            host::finish_wav();
            if (!file.commit(complaint)) piped.failure = complaint;
        } else {
            piped.failure = complaint;
        }
    }
    host::detach_fm_ports();
    reader.join();
    ::close(ends[0]);
    return piped;
}

std::uint32_t little_endian_32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// A pipe is read as it is made: its header is final from the first byte.
TEST(WavTest, APipeGetsTheRunsLengthUpFrontOrTheStreamedOne) {
    constexpr std::uint32_t ticks = 60;
    const std::uint64_t samples = host::wav_samples_of_run(0, ticks);
    ASSERT_EQ(samples, std::uint64_t{ticks} * 16384 / 24);
    const struct {
        std::optional<std::uint64_t> run_samples;
        std::uint32_t riff_size, data_size;
        std::string failure;
    } cases[] = {
        {samples, static_cast<std::uint32_t>(36 + 2 * samples), static_cast<std::uint32_t>(2 * samples), ""},
        // A live run ends when the user ends it: "to the end", as streamed WAVs say it.
        {std::nullopt, 0xFFFFFFFF, 0xFFFFFFFF, ""},
        // A header that the run did not keep to is a failed file.
        {samples + 1, static_cast<std::uint32_t>(38 + 2 * samples), static_cast<std::uint32_t>(2 * samples + 2),
         "its header gave " + std::to_string(samples + 1) + " samples and the run made " + std::to_string(samples)},
    };
    for (const auto& c : cases) {
        const PipedWav piped = play_song_into_a_pipe(ticks, c.run_samples);
        ASSERT_EQ(piped.bytes.size(), 44 + 2 * samples);
        EXPECT_EQ(little_endian_32(piped.bytes, 4), c.riff_size);
        EXPECT_EQ(little_endian_32(piped.bytes, 40), c.data_size);
        EXPECT_EQ(piped.failure.empty() ? "" : piped.failure.substr(piped.failure.find("': ") + 3), c.failure)
            << piped.failure;
    }
}

// The header as the format defines it for mono 16-bit PCM at the chip's
// rate: a block is one 2-byte sample, and the bytes a second are the rate's
// blocks, 2 x 49716.
TEST(WavTest, TheFormatChunkIsMono16BitPcmAtTheChipsRate) {
    const PipedWav piped = play_song_into_a_pipe(6, host::wav_samples_of_run(0, 6));
    ASSERT_GE(piped.bytes.size(), 44u);
    const auto u16 = [&](std::size_t at) { return little_endian_32(piped.bytes, at) & 0xFFFF; };
    EXPECT_EQ(piped.bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(piped.bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(little_endian_32(piped.bytes, 16), 16u);  // the PCM format chunk's size
    EXPECT_EQ(u16(20), 1u);                             // PCM
    EXPECT_EQ(u16(22), 1u);                             // one channel
    EXPECT_EQ(little_endian_32(piped.bytes, 24), 49716u);
    EXPECT_EQ(little_endian_32(piped.bytes, 28), 2u * 49716u);  // bytes a second
    EXPECT_EQ(u16(32), 2u);                                     // bytes a block
    EXPECT_EQ(u16(34), 16u);                                    // bits a sample
    EXPECT_EQ(piped.bytes.substr(36, 4), "data");
}

TEST(AudioTest, EveryWriteSoundsFromTheSampleOfItsTick) {
    const std::string wav_path = temp_path("pass.wav");
    play_song(song_pass_ticks, wav_path, "", true);

    const Wav wav = read_wav(wav_path);
    ASSERT_EQ(wav.rate_hz, 49716u);
    // From power-on to the last tick: 16384 clocks a tick, 24 clocks a sample.
    EXPECT_EQ(wav.samples.size(), std::size_t{song_pass_ticks} * 16384 / 24);
    // The music writes come on the odd ticks only, each tick a whole divisor;
    // the resets come before the first tick and after the last.
    const std::uint64_t last_clock = std::uint64_t{song_pass_ticks} * 16384;
    std::size_t music_writes = 0;
    for (const TimedWrite& w : recorded_writes)
        if (w.clock > 0 && w.clock < last_clock) {
            ++music_writes;
            EXPECT_EQ(w.clock % 32768, 16384u) << "a write at clock " << w.clock;
        }
    EXPECT_GT(music_writes, 1000u);
    // A plain chip fed each write at floor(clock / 24) gives the same samples.
    static OplChip reference;
    host::opl_chip_reset(reference);
    std::vector<double> expected;
    auto render_to = [&](std::uint64_t sample) {
        while (expected.size() < sample) {
            std::int16_t s = 0;
            host::opl_chip_render(reference, &s, 1);
            expected.push_back(s);
        }
    };
    for (const TimedWrite& w : recorded_writes) {
        render_to(w.clock / 24);
        host::opl_chip_write(reference, w.reg, w.value);
    }
    render_to(wav.samples.size());
    ASSERT_EQ(expected.size(), wav.samples.size());
    std::size_t first_difference = expected.size();
    for (std::size_t i = 0; i < expected.size() && first_difference == expected.size(); ++i)
        if (expected[i] != wav.samples[i]) first_difference = i;
    EXPECT_EQ(first_difference, expected.size()) << "the WAV departs from the tick grid at sample " << first_difference;
    // And it is music: not silence.
    double energy = 0;
    for (const double s : wav.samples) energy += s * s;
    EXPECT_GT(std::sqrt(energy / static_cast<double>(wav.samples.size())), 1000.0);
    std::remove(wav_path.c_str());
}

bool have_adplay() { return std::system("command -v adplay >/dev/null 2>&1") == 0; }

Wav adplay_render(const std::string& capture) {
    const std::string out = capture + ".adplay.wav";
    const std::string command =
        "adplay -O disk -d '" + out + "' -e nuked --stereo -f 49716 '" + capture + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    Wav played = read_wav(out);
    std::remove(out.c_str());
    return played;
}

// Short-term level in dB, per 100 ms, from `start`.
std::vector<double> levels_db(const std::vector<double>& x, std::size_t start, std::size_t blocks) {
    const std::size_t block = 4972;
    std::vector<double> out;
    for (std::size_t b = 0; b < blocks && start + (b + 1) * block <= x.size(); ++b) {
        double e = 0;
        for (std::size_t i = start + b * block; i < start + (b + 1) * block; ++i) e += x[i] * x[i];
        out.push_back(10 * std::log10(e / block + 1));
    }
    return out;
}

TEST(AudioTest, AdPlugPlaysTheCapturesLikeOurOwnRendering) {
    if (!have_adplay()) GTEST_SKIP() << "adplay is not installed";
    const std::string wav_path = temp_path("song.wav");
    const std::string raw_path = temp_path("song.raw");
    const std::string dro_path = temp_path("song.dro"), dro_wav_path = temp_path("song2.wav");
    play_song(song_pass_ticks, wav_path, raw_path);
    play_song(song_pass_ticks, dro_wav_path, dro_path);
    const Wav ours = read_wav(wav_path);
    const Wav raw = adplay_render(raw_path);
    const Wav dro = adplay_render(dro_path);
    for (const std::string& path : {wav_path, raw_path, dro_path, dro_wav_path}) std::remove(path.c_str());
    ASSERT_EQ(raw.rate_hz, 49716u);
    // Ours starts at power-on, the captures at the first write; the music
    // itself starts one tick later in ours.
    const auto music_start = static_cast<std::size_t>(samples_per_tick);
    const auto music_samples = static_cast<double>(ours.samples.size() - music_start);
    // RAW: one delay unit per player call, so the lengths agree to a call.
    EXPECT_NEAR(static_cast<double>(raw.samples.size()), music_samples, 2 * samples_per_tick);
    // DRO counts milliseconds.
    EXPECT_NEAR(static_cast<double>(dro.samples.size()), music_samples, 0.1 * sample_rate);
    // Levels alike, 100 ms by 100 ms. AdPlug's OPL3 core applies the
    // waveform registers that a YM3812 ignores here, so the timbre differs.
    const std::vector<double> a = levels_db(ours.samples, music_start, 300);
    const std::vector<double> b = levels_db(raw.samples, 0, 300);
    ASSERT_EQ(a.size(), b.size());
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    std::printf("worst level difference per 100 ms: %.1f dB\n", worst);
    EXPECT_LT(worst, 6.0);
}

// The built program, headless, for the whole show.
TEST(ShowAudioTest, HeadlessShowGivesTheWholeSongAndSilenceWhenOff) {
    const char* binary = INTRO_BINARY;
    const std::string on_wav = temp_path("show_on.wav"), off_wav = temp_path("show_off.wav");
    const std::string raw = temp_path("show.raw");
    const std::string run_on = std::string(binary) + " --headless --sound on --wav '" + on_wav + "' --opl-capture '" +
                               raw + "' >/dev/null 2>&1";
    const std::string run_off = std::string(binary) + " --headless --sound off --wav '" + off_wav + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(run_on.c_str()), 0) << run_on;
    ASSERT_EQ(std::system(run_off.c_str()), 0) << run_off;
    const Wav on = read_wav(on_wav), off = read_wav(off_wav);
    std::remove(on_wav.c_str());
    std::remove(off_wav.c_str());
    ASSERT_EQ(on.rate_hz, 49716u);
    // The show lasts about 158 s (some 11,500 ticks); its WAV is whole ticks long.
    const double seconds = static_cast<double>(on.samples.size()) / sample_rate;
    EXPECT_NEAR(seconds, 158.1, 0.5);
    EXPECT_EQ(off.samples.size(), on.samples.size());
    std::size_t loud = 0;
    for (const double s : off.samples) loud += s != 0;
    EXPECT_EQ(loud, 0u) << "music off must leave the chip silent";
    // Music from the first tick to the end: no second of it is silent.
    const std::vector<double> levels =
        levels_db(on.samples, static_cast<std::size_t>(samples_per_tick), static_cast<std::size_t>(seconds * 10) - 1);
    for (std::size_t i = 0; i < levels.size(); ++i)
        EXPECT_GT(levels[i], 50.0) << "silent at " << static_cast<double>(i) * 0.1 << " s";
    if (have_adplay()) {
        const Wav played = adplay_render(raw);
        EXPECT_NEAR(static_cast<double>(played.samples.size()), static_cast<double>(on.samples.size()),
                    0.01 * sample_rate);
    }
    std::remove(raw.c_str());
}

// Plays 64 ticks of the song into a WAV file with the speakers opened by
// `open` and no audio device to be found; returns the file's samples.
std::size_t wav_samples_without_device(void (*open)()) {
    ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    const std::string wav_path = temp_path("no_device.wav");
    host::reset_machine();
    host::attach_fm_ports();
    open();
    host::OutputFile wav;
    std::string complaint;
    EXPECT_TRUE(wav.create("--wav", wav_path, complaint)) << complaint;
    host::start_wav(wav);
    drive_song(64);
    host::close_live_audio();
    host::finish_wav();
    host::detach_fm_ports();
    EXPECT_TRUE(wav.commit(complaint)) << complaint;
    ::unsetenv("SDL_AUDIODRIVER");
    const std::size_t samples = read_wav(wav_path).samples.size();
    std::remove(wav_path.c_str());
    return samples;
}

// With no device the speakers add nothing: the chip's other sinks play on.
TEST(LiveAudioTest, WithoutADeviceTheSpeakersStayClosedAndTheWavPlaysOn) {
    EXPECT_EQ(wav_samples_without_device([] { EXPECT_FALSE(host::open_live_audio()); }), std::size_t{64} * 16384 / 24);
}

int missing_device_told = 0;
void count_missing_device() { ++missing_device_told; }

// Opened at the chip's first write, the speakers look for a device only
// then, say once that there is none, and leave the other sinks playing.
TEST(LiveAudioTest, OpenedAtTheFirstWriteAMissingDeviceIsToldOnce) {
    missing_device_told = 0;
    const std::size_t samples = wav_samples_without_device([] {
        host::open_live_audio_at_first_write(count_missing_device);
        EXPECT_EQ(missing_device_told, 0);
    });
    EXPECT_EQ(missing_device_told, 1);
    EXPECT_EQ(samples, std::size_t{64} * 16384 / 24);
}

// The live queue holds the chip's reset and the writes of the song's busiest
// half second, the longest a device may take to start taking them.
TEST(LiveAudioTest, TheWriteQueueHoldsTheResetAndTheBusiestHalfSecond) {
    host::reset_machine();
    start_fm_recording();
    drive_song(song_pass_ticks);
    stop_fm_recording();
    constexpr std::uint64_t clocks_per_tick = 16384;
    constexpr std::uint64_t half_second_ticks = 37;
    const std::uint64_t reset_clock = recorded_writes.front().clock, end_clock = recorded_writes.back().clock;
    std::size_t reset_writes = 0, busiest_tick = 0, busiest_half_second = 0;
    std::vector<TimedWrite> music;
    for (const TimedWrite& write : recorded_writes) {
        if (write.clock == reset_clock) ++reset_writes;
        else if (write.clock != end_clock) music.push_back(write);
    }
    for (std::size_t first = 0; first < music.size(); ++first) {
        std::size_t in_tick = 0, in_half_second = 0;
        for (std::size_t i = first;
             i < music.size() && music[i].clock < music[first].clock + half_second_ticks * clocks_per_tick; ++i) {
            ++in_half_second;
            if (music[i].clock == music[first].clock) ++in_tick;
        }
        busiest_tick = std::max(busiest_tick, in_tick);
        busiest_half_second = std::max(busiest_half_second, in_half_second);
    }
    EXPECT_EQ(reset_writes, 246u);  // six for the timers, then registers 0x00-0xEF
    EXPECT_EQ(busiest_tick, 40u);
    EXPECT_LE(reset_writes + busiest_half_second, host::live_write_queue_capacity);
}

// ---- The speakers from a start point, on the virtual clock.

// A sound card that the test itself asks for samples, at the show sample it
// chooses, instead of a device's thread on the wall clock.
host::SpeakerRender asked_render = nullptr;
bool open_asked_device(host::SpeakerRender render, std::uint32_t) {
    asked_render = render;
    return true;
}
void close_asked_device() { asked_render = nullptr; }
// The test asks on its own thread: nothing to lock out.
void lock_asked_device(bool) {}
constexpr host::SpeakerDevice asked_device{open_asked_device, close_asked_device, lock_asked_device};

// What a chip that played every write keeps from the start point on: the
// samples a WAV from that start point holds.
host::ChipSamples from_start_reference;
void reference_write(std::uint64_t timer_clock, std::uint8_t reg, std::uint8_t value) {
    host::chip_samples_write(from_start_reference, timer_clock, reg, value, keep);
}

// The show's timer, the chip and the speakers as they were before a run with
// the asked device.
void close_asked_speakers() {
    set_timer_rate(standard_timer_rate);
    unhook_timer();
    opl_reset();
    sound_choice = 0;
    host::close_live_audio();
    host::use_speaker_device(nullptr);
    host::detach_fm_ports();
}

// The chip sample of the timer's newest tick, as the speakers' clock has it.
std::uint64_t sample_of_newest_tick() { return host::timer_clock_at_last_interrupt() / 24; }

// What the speakers played from a start point: from chip sample `first`.
struct Played {
    std::uint64_t first = 0;
    std::vector<std::int16_t> samples;
    bool silent_on_the_way = true;
};

// The song up to `start_tick` on the way to a start point, the speakers
// silent and their chip taking the writes meanwhile (the device asking all
// the same); then `live_ticks` ticks live, the device first asked after the
// tick `first_ask_after` ticks past the start point, then after every tick,
// for the samples up to the show's.
//
// With `seek_after` ticks, the speakers play the song from its start first,
// and then the player seeks the start point: the speakers go again from it
// and the machine is power-cycled, as a seek plays the show again.
Played speakers_from_start(std::uint64_t start_tick, std::uint64_t live_ticks, std::uint64_t first_ask_after,
                           std::uint64_t seek_after = 0) {
    const std::uint64_t first_sample = host::chip_sample_of_show_tick(start_tick);
    host::reset_machine();
    host::attach_fm_ports();
    host::add_fm_sink({reference_write});
    host::use_speaker_device(&asked_device);
    if (seek_after == 0) host::live_audio_from(first_sample);
    missing_device_told = 0;
    host::open_live_audio_at_first_write(count_missing_device);

    Played played;
    if (seek_after > 0) {
        sound_choice = 1;
        opl_reset();
        music_order_pos = music_pattern = music_row = music_substep = 0;
        hook_timer();
        set_timer_rate(show_timer_rate);
        std::vector<std::int16_t> buffer(host::speaker_buffer_samples);
        for (std::uint64_t tick = 1; tick <= seek_after; ++tick) {
            host::raise_timer_interrupt();
            asked_render(buffer.data(), buffer.size(), sample_of_newest_tick());
        }
        set_timer_rate(standard_timer_rate);
        unhook_timer();
        opl_reset();
        host::live_audio_again_from(first_sample);
        host::power_cycle_machine();
    }
    host::chip_samples_reset(from_start_reference, first_sample);
    kept_samples.clear();
    sound_choice = 1;
    opl_reset();
    EXPECT_NE(asked_render, nullptr) << "the device opens at the chip's first write";
    music_order_pos = music_pattern = music_row = music_substep = 0;
    hook_timer();
    set_timer_rate(show_timer_rate);
    // A device's buffer holds whatever was there before.
    constexpr std::int16_t stale = 0x5A5A;
    std::vector<std::int16_t> buffer(host::speaker_buffer_samples);
    for (std::uint64_t tick = 1; tick <= start_tick; ++tick) {
        host::raise_timer_interrupt();
        if (tick + 20 > start_tick && asked_render) {
            std::fill(buffer.begin(), buffer.end(), stale);
            asked_render(buffer.data(), buffer.size(), sample_of_newest_tick());
            played.silent_on_the_way &=
                std::all_of(buffer.begin(), buffer.end(), [](std::int16_t s) { return s == 0; });
        }
    }
    host::join_live_audio();
    for (std::uint64_t tick = 1; tick <= live_ticks; ++tick) {
        host::raise_timer_interrupt();
        if (tick < first_ask_after || !asked_render) continue;
        const std::uint64_t now = sample_of_newest_tick();
        // Two buffers behind the show's clock, and never after the start point.
        if (tick == first_ask_after) played.first = std::min(now - 2 * host::speaker_buffer_samples, first_sample);
        std::vector<std::int16_t> samples(now - (played.first + played.samples.size()), stale);
        asked_render(samples.data(), samples.size(), now);
        played.samples.insert(played.samples.end(), samples.begin(), samples.end());
    }
    close_asked_speakers();
    EXPECT_EQ(missing_device_told, 0);
    return played;
}

// Silence up to the start point and then, sample for sample, what a chip
// that played the whole song makes from there: when the device asks at
// once, and when it first asks later than it lags behind the show.
// And so after a seek, back or on, once the speakers played the song before.
TEST(LiveAudioTest, FromAStartPointSilenceThenTheSamplesOfAChipThatPlayedEverything) {
    constexpr std::uint64_t start_tick = 1000;
    const std::uint64_t first_sample = host::chip_sample_of_show_tick(start_tick);
    struct Case {
        std::uint64_t first_ask_after, seek_after;
    };
    for (const Case c : {Case{1, 0}, Case{3, 0}, Case{1, 1500}, Case{3, 200}}) {
        const std::uint64_t first_ask_after = c.first_ask_after;
        const Played played = speakers_from_start(start_tick, 300, first_ask_after, c.seek_after);
        EXPECT_TRUE(played.silent_on_the_way);
        ASSERT_LE(played.first, first_sample);
        const std::size_t silence = first_sample - played.first;
        ASSERT_GT(played.samples.size(), silence);
        EXPECT_TRUE(std::all_of(played.samples.begin(), played.samples.begin() + static_cast<std::ptrdiff_t>(silence),
                                [](std::int16_t s) { return s == 0; }));
        const std::vector<std::int16_t> heard(played.samples.begin() + static_cast<std::ptrdiff_t>(silence),
                                              played.samples.end());
        // The reference has gone on to the last tick, and the chip's silencing.
        ASSERT_GE(kept_samples.size(), heard.size());
        std::size_t first_difference = heard.size();
        for (std::size_t i = 0; i < heard.size() && first_difference == heard.size(); ++i)
            if (heard[i] != kept_samples[i]) first_difference = i;
        EXPECT_EQ(first_difference, heard.size())
            << "first asked after tick " << first_ask_after << ", seek after " << c.seek_after
            << ": the speakers depart from the whole song's chip at " << first_difference
            << " samples after the start point";
        EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 1000) << "the song sounds";
    }
}

// The song played live from its start, the device asked after every tick for
// that tick's samples; after tick `hold_at` the player's pause for
// `held_asks` buffers, then let go.
std::vector<std::int16_t> speakers_with_a_pause(std::uint64_t ticks, std::uint64_t hold_at, int held_asks,
                                                std::size_t& samples_before_the_hold) {
    host::reset_machine();
    host::attach_fm_ports();
    host::use_speaker_device(&asked_device);
    host::open_live_audio_at_first_write(count_missing_device);
    sound_choice = 1;
    opl_reset();
    music_order_pos = music_pattern = music_row = music_substep = 0;
    hook_timer();
    set_timer_rate(show_timer_rate);
    std::vector<std::int16_t> played;
    for (std::uint64_t tick = 1; tick <= ticks; ++tick) {
        host::raise_timer_interrupt();
        std::vector<std::int16_t> samples(
            sample_of_newest_tick() -
            host::chip_sample_at(host::timer_clock_of_show_tick(tick - 1), host::Rounding::down));
        asked_render(samples.data(), samples.size(), sample_of_newest_tick());
        played.insert(played.end(), samples.begin(), samples.end());
        if (tick != hold_at) continue;
        samples_before_the_hold = played.size();
        host::hold_live_audio(true);
        std::vector<std::int16_t> buffer(host::speaker_buffer_samples);
        for (int ask = 0; ask < held_asks; ++ask) {
            asked_render(buffer.data(), buffer.size(), sample_of_newest_tick());
            played.insert(played.end(), buffer.begin(), buffer.end());
        }
        host::hold_live_audio(false);
    }
    close_asked_speakers();
    return played;
}

// Held, the speakers go down to silence over 256 samples of the song and
// stay there, their chip where it stopped; let go, they come up again over
// 256 and play the song on from there: with the silence taken out, the
// song of a run never paused, ramped down and up.
TEST(LiveAudioTest, APauseFadesOutStaysSilentAndGoesOnWhereItStopped) {
    std::size_t unused = 0, before = 0;
    const std::vector<std::int16_t> whole = speakers_with_a_pause(120, 0, 0, unused);
    constexpr int held_asks = 6;
    const std::vector<std::int16_t> paused = speakers_with_a_pause(120, 60, held_asks, before);
    constexpr std::size_t ramp = 256;
    const std::size_t silent = held_asks * std::size_t{host::speaker_buffer_samples} - ramp;
    ASSERT_EQ(paused.size(), whole.size() + held_asks * std::size_t{host::speaker_buffer_samples});
    ASSERT_GT(*std::max_element(whole.begin() + static_cast<std::ptrdiff_t>(before),
                                whole.begin() + static_cast<std::ptrdiff_t>(before + 2 * ramp)),
              500)
        << "the song sounds where it is paused";
    std::vector<std::int16_t> expected = whole;
    for (std::size_t i = 0; i < ramp; ++i) {
        expected[before + i] = static_cast<std::int16_t>(whole[before + i] * static_cast<int>(ramp - 1 - i) / 256);
        expected[before + ramp + i] =
            static_cast<std::int16_t>(whole[before + ramp + i] * static_cast<int>(i + 1) / 256);
    }
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(before + ramp), silent, std::int16_t{0});
    // The fade-out's samples were played: the song runs on 256 samples further in as many asks.
    ASSERT_EQ(paused.size(), expected.size() + ramp);
    std::size_t first_difference = expected.size();
    for (std::size_t i = 0; i < expected.size() && first_difference == expected.size(); ++i)
        if (paused[i] != expected[i]) first_difference = i;
    EXPECT_EQ(first_difference, expected.size())
        << "the pause departs from the song " << before << " samples in, at " << first_difference;
}

}  // namespace
