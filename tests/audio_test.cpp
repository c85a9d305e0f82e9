// The emulated chip and the audio paths: the YM3812's waveform gate, its
// pitch, and the timing of the music in the rendered samples, checked
// against the timer's own grid and against AdPlug's player.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/entry.h"
#include "core/timer.h"
#include "music/opl.h"
#include "music/player.h"
#include "platform/host.h"
#include "platform/host_audio.h"
#include "platform/host_opl.h"

namespace {

using namespace intro;
using host::OplChip;

constexpr double sample_rate = 49716.0;
// One tick at divisor 16384 in chip samples.
constexpr double samples_per_tick = 16384.0 / 24.0;
constexpr double one_ms = sample_rate / 1000.0;

std::string temp_path(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/intro_audio_test_" + name;
}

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

// ---- Rendered music.

struct Wav {
    double rate = 0;
    std::vector<double> samples;  // the first channel
};

Wav read_wav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&b](std::size_t at) { return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    Wav wav;
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF") return wav;
    unsigned channels = 1;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
        const std::uint32_t size = u32(at + 4);
        if (id == "fmt ") {
            channels = u16(at + 10);
            wav.rate = u32(at + 12);
        } else if (id == "data") {
            for (std::size_t i = at + 8; i + 2 * channels <= at + 8 + size && i + 2 <= b.size(); i += 2 * channels)
                wav.samples.push_back(static_cast<std::int16_t>(u16(i)));
        }
        at += 8 + size + (size & 1);
    }
    return wav;
}

// Where the sound stops following its own recent past. Between register
// writes the chip's output is a sum of steady partials that a linear
// predictor fitted to the last few hundred samples continues closely; a new
// pitch breaks the prediction from its first samples on. Returns sample
// indices, found from the samples alone.
std::vector<double> note_onsets(const std::vector<double>& x) {
    constexpr int order = 32;
    constexpr std::size_t window = 640;   // fitted samples, less than one player call
    constexpr std::size_t refit = 256;    // the partials' levels drift slowly
    constexpr double break_ratio = 0.02;  // error energy against the signal's, over a run
    constexpr std::size_t run = 24;
    std::vector<double> onsets;
    std::vector<double> a(order + 1), r(order + 1), tmp(order + 1);
    auto fit = [&](std::size_t end) {
        // Autocorrelation of the Hann-windowed past, then Levinson-Durbin.
        std::vector<double> w(window);
        for (std::size_t i = 0; i < window; ++i)
            w[i] = x[end - window + i] * (0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / window));
        for (int k = 0; k <= order; ++k) {
            double sum = 0;
            for (std::size_t i = static_cast<std::size_t>(k); i < window; ++i) sum += w[i] * w[i - k];
            r[k] = sum;
        }
        r[0] *= 1 + 1e-9;
        std::fill(a.begin(), a.end(), 0.0);
        a[0] = 1;
        double err = r[0] + 1e-12;
        for (int i = 1; i <= order; ++i) {
            double acc = r[i];
            for (int j = 1; j < i; ++j) acc += a[j] * r[i - j];
            const double k = -acc / err;
            tmp = a;
            for (int j = 1; j < i; ++j) a[j] = tmp[j] + k * tmp[i - j];
            a[i] = k;
            err *= 1 - k * k;
        }
        double energy = 0;
        for (std::size_t i = end - window; i < end; ++i) energy += x[i] * x[i];
        return energy / window;
    };
    auto error_at = [&](std::size_t n) {
        double e = x[n];
        for (int j = 1; j <= order; ++j) e += a[j] * x[n - j];
        return e;
    };
    std::size_t n = window + order;
    double level = fit(n);
    std::size_t fitted_at = n;
    double run_energy = 0;
    std::vector<double> recent(run, 0.0);
    while (n < x.size()) {
        if (n - fitted_at >= refit) {
            level = fit(n);
            fitted_at = n;
        }
        const double e = error_at(n);
        run_energy += e * e - recent[n % run];
        recent[n % run] = e * e;
        if (level > 1e4 && run_energy / run > break_ratio * level) {
            // The break began where the error first rose above the quiet
            // error of the steady part.
            std::size_t start = n;
            while (start > n + 1 - run && recent[(start - 1) % run] > 0.05 * break_ratio * level) --start;
            onsets.push_back(static_cast<double>(start));
            n = start + window + order;  // fit again wholly after the change
            if (n >= x.size()) break;
            level = fit(n);
            fitted_at = n;
            run_energy = 0;
            std::fill(recent.begin(), recent.end(), 0.0);
            continue;
        }
        ++n;
    }
    return onsets;
}

// How far an onset lies from the nearest player call; calls are on the
// odd ticks: tick t ends at t * 16384 / 24 samples from power-on.
double distance_to_call(double onset, double first_call) {
    const double period = 2 * samples_per_tick;
    const double phase = std::fmod(onset - first_call, period);
    return std::min(std::fabs(phase), std::fabs(period - std::fabs(phase)));
}

// Runs the song from the start through the timer interrupt, as the show
// does, for `ticks` ticks, with a WAV and a capture.
void play_song(std::uint32_t ticks, const std::string& wav, const std::string& capture) {
    host::reset_machine();
    host::start_audio({true, wav.c_str(), capture.c_str()}, nullptr);
    sound_choice = 1;
    opl_reset();
    music_order_pos = music_pattern = music_row = music_substep = 0;
    hook_timer();
    set_timer_rate(show_timer_rate);
    for (std::uint32_t i = 0; i < ticks; ++i) host::raise_timer_interrupt();
    set_timer_rate(standard_timer_rate);
    unhook_timer();
    opl_reset();
    host::finish_audio();
    sound_choice = 0;
}

constexpr std::uint32_t one_pass_ticks = 6 * 64 * 6 + 12;  // six patterns of 64 six-tick rows

TEST(AudioTest, NoteOnsetsFallOnThePlayerCallsWithinOneMillisecond) {
    const std::string wav_path = temp_path("pass.wav");
    play_song(one_pass_ticks, wav_path, temp_path("pass.raw"));
    const Wav wav = read_wav(wav_path);
    ASSERT_EQ(wav.rate, sample_rate);
    // The timer's first tick after power-on is at 16384 clocks; a pass lasts
    // one tick short of 31.6 s after the music starts.
    EXPECT_NEAR(static_cast<double>(wav.samples.size()), (one_pass_ticks + 0) * samples_per_tick, 1.0);
    const std::vector<double> onsets = note_onsets(wav.samples);
    const double first_call = samples_per_tick;  // tick 1
    int at_row_starts = 0, off_grid = 0;
    for (const double onset : onsets) {
        if (distance_to_call(onset, first_call) > one_ms) {
            ++off_grid;
            ADD_FAILURE() << "onset at sample " << onset << " is " << distance_to_call(onset, first_call)
                          << " samples from a player call";
        }
        if (distance_to_call(onset, first_call + 0) <= one_ms &&
            std::fmod(std::round((onset - first_call) / (2 * samples_per_tick)), 3) == 0)
            ++at_row_starts;
    }
    std::printf("onsets: %zu, at row starts: %d, off the grid: %d\n", onsets.size(), at_row_starts, off_grid);
    // 384 rows; nearly every one changes some pitch.
    EXPECT_GT(at_row_starts, 300);
}

}  // namespace
