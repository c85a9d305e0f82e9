// Note onsets found in the rendered music alone, and checked against the
// player's grid. The song keys its notes once, in its first row: every later
// note is a step of F-number on a sounding channel (the phase runs on), under
// tremolo, so the detector looks for a switch between two steady sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "raw_capture.h"
#include "test_paths.h"
#include "wav_file.h"

namespace {

using namespace intro::testing;

constexpr double sample_rate_hz = 49716.0;
// One tick at divisor 16384, in chip samples (24 timer clocks a sample).
constexpr double samples_per_tick = 16384.0 / 24.0;
constexpr double samples_per_ms = sample_rate_hz / 1000.0;

// The tick count of the last pass in a --hashes file (its first column).
std::uint64_t last_tick(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    std::istringstream fields(last);
    std::uint64_t tick = 0;
    fields >> tick;
    return tick;
}

// For every player call of a RAW capture (one delay unit a call), whether it
// changed the frequency of a keyed channel or keyed one on. Used only to
// score the detector, never by it.
std::vector<bool> pitch_changes_per_call(const std::string& path) {
    std::vector<bool> changed;
    std::uint8_t regs[256] = {};
    auto pitch = [&regs](int ch) {
        return (regs[0xB0 + ch] & 0x20) ? (regs[0xB0 + ch] & 0x1F) << 8 | regs[0xA0 + ch] : -1;
    };
    int before[9];
    for (int ch = 0; ch < 9; ++ch) before[ch] = pitch(ch);
    const std::vector<RawWrite> writes = read_raw_capture(path);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        regs[writes[i].reg] = static_cast<std::uint8_t>(writes[i].value);
        if (i + 1 < writes.size() && writes[i + 1].unit == writes[i].unit) continue;
        // The call's last write.
        const std::size_t call = writes[i].unit;
        if (changed.size() <= call) changed.resize(call + 1, false);
        for (int ch = 0; ch < 9; ++ch) {
            const int now = pitch(ch);
            if (now != before[ch] && now >= 0) changed[call] = true;
            before[ch] = now;
        }
    }
    return changed;
}

// ---- The detector: it sees the samples and nothing else.

constexpr int window_samples = 512;  // 10.3 ms, shorter than the gaps between onsets
using Complex = std::complex<double>;

void fft(std::vector<Complex>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2 * std::numbers::pi / static_cast<double>(length);
        const Complex step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += length) {
            Complex w(1);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const Complex u = a[i + k], v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Magnitudes of bins [first_bin, end_bin) of the window that starts at
// `start`, weighted by `weights`; samples outside the signal count as 0.
void magnitudes(const std::vector<double>& x, long start, const std::vector<double>& weights, std::size_t first_bin,
                std::size_t end_bin, std::vector<double>& out) {
    std::vector<Complex> a(window_samples);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const long k = start + static_cast<long>(i);
        a[i] = (k >= 0 && k < static_cast<long>(x.size()) ? x[static_cast<std::size_t>(k)] : 0.0) * weights[i];
    }
    fft(a);
    out.resize(end_bin - first_bin);
    for (std::size_t i = first_bin; i < end_bin; ++i) out[i - first_bin] = std::abs(a[i]);
}

// Runs body(i) for i in [0, count) on all cores.
template <typename Body>
void parallel_for(std::size_t count, Body body) {
    const std::size_t workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            for (std::size_t i = w; i < count; i += workers) body(i);
        });
    for (std::thread& t : threads) t.join();
}

// Stage 1, where: how far the compressed bin magnitudes of the 512 samples
// before t are from those of the 512 after, each window weighted towards t
// (sin²), bins from 390 Hz up. A pitch step peaks it; tremolo, a slow level change, hardly
// moves the normalised distance.
constexpr long coarse_hop = 32;
constexpr std::size_t coarse_first_bin = 4;
constexpr double coarse_threshold = 0.08;

// Stage 2, when: the Hann magnitudes centred at t slide from the steady sound
// before to the steady sound after as the window crosses the step; its
// position between the two follows the window's energy share after the step,
// which places the step. Only the band 2.4-11.6 kHz is used: there the
// bass's FM sidebands are over 30 dB below the chords' and the ostinato's
// upper partials, and a semitone is more than a bin wide.
constexpr std::size_t fine_first_bin = 25;
constexpr std::size_t fine_end_bin = 120;
constexpr long fine_hop = 8;
// A candidate whose slide does not fit one clean switch (two steps inside
// the window, or a sound that wanders) is dropped.
constexpr double max_misfit = 0.06;

struct Onset {
    double sample;
    double misfit;
};

std::vector<Onset> find_onsets(const std::vector<double>& x) {
    std::vector<double> towards_end(window_samples), towards_start(window_samples), hann(window_samples);
    for (std::size_t i = 0; i < window_samples; ++i) {
        const double u = (static_cast<double>(i) + 0.5) / window_samples;
        towards_end[i] = std::pow(std::sin(std::numbers::pi * u / 2), 2);
        towards_start[window_samples - 1 - i] = towards_end[i];
        hann[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * u);
    }
    const std::size_t steps = x.size() / coarse_hop;
    std::vector<double> change(steps);
    parallel_for(steps, [&](std::size_t i) {
        const long t = static_cast<long>(i) * coarse_hop;
        std::vector<double> before, after;
        magnitudes(x, t - window_samples, towards_end, coarse_first_bin, window_samples / 2, before);
        magnitudes(x, t, towards_start, coarse_first_bin, window_samples / 2, after);
        double differ = 0, total = 0;
        for (std::size_t k = 0; k < before.size(); ++k) {
            differ += std::fabs(std::sqrt(before[k]) - std::sqrt(after[k]));
            total += std::sqrt(before[k]) + std::sqrt(after[k]);
        }
        change[i] = total > 0 ? differ / total : 0;
    });
    // Candidates: peaks above the threshold that are the highest within one
    // window either side.
    std::vector<long> candidates;
    constexpr std::size_t reach = window_samples / coarse_hop;
    for (std::size_t i = 0; i < steps; ++i) {
        if (change[i] < coarse_threshold) continue;
        bool highest = true;
        for (std::size_t j = i >= reach ? i - reach : 0; j <= std::min(steps - 1, i + reach) && highest; ++j)
            highest = change[j] < change[i] || (change[j] == change[i] && j >= i);
        // The two steady windows of stage 2 must lie inside the signal.
        const long at = static_cast<long>(i) * coarse_hop;
        if (highest && at >= 2 * window_samples && at + 2 * window_samples <= static_cast<long>(x.size()))
            candidates.push_back(at);
    }
    // Share of the Hann window's energy that lies after a step `tau` samples
    // before the window's centre.
    std::vector<double> energy_before(window_samples + 1, 0);
    for (std::size_t i = 0; i < window_samples; ++i) energy_before[i + 1] = energy_before[i] + hann[i] * hann[i];
    auto share_after = [&](double tau) {
        const double k = window_samples / 2.0 - tau;
        if (k <= 0) return 1.0;
        if (k >= window_samples) return 0.0;
        const auto whole = static_cast<std::size_t>(k);
        const double part =
            energy_before[whole] + (k - static_cast<double>(whole)) * (energy_before[whole + 1] - energy_before[whole]);
        return 1 - part / energy_before[window_samples];
    };
    std::vector<Onset> found(candidates.size(), Onset{0, 1e9});
    parallel_for(candidates.size(), [&](std::size_t c) {
        const long at = candidates[c];
        std::vector<double> old_sound, new_sound, s;
        magnitudes(x, at - window_samples - window_samples / 2, hann, fine_first_bin, fine_end_bin, old_sound);
        magnitudes(x, at + window_samples - window_samples / 2, hann, fine_first_bin, fine_end_bin, new_sound);
        double contrast = 0;
        for (std::size_t k = 0; k < old_sound.size(); ++k)
            contrast += (new_sound[k] - old_sound[k]) * (new_sound[k] - old_sound[k]);
        if (contrast <= 0) return;
        std::vector<double> centres, position;
        for (long t = at - window_samples / 2; t <= at + window_samples / 2; t += fine_hop) {
            magnitudes(x, t - window_samples / 2, hann, fine_first_bin, fine_end_bin, s);
            double along = 0;
            for (std::size_t k = 0; k < s.size(); ++k) along += (s[k] - old_sound[k]) * (new_sound[k] - old_sound[k]);
            centres.push_back(static_cast<double>(t));
            position.push_back(along / contrast);
        }
        double best = 1e300, best_step = 0;
        for (long step = at - window_samples / 2; step <= at + window_samples / 2; ++step) {
            double misfit = 0;
            for (std::size_t k = 0; k < centres.size(); ++k) {
                const double r = position[k] - share_after(centres[k] - static_cast<double>(step));
                misfit += r * r;
            }
            if (misfit < best) {
                best = misfit;
                best_step = static_cast<double>(step);
            }
        }
        found[c] = {best_step, std::sqrt(best / static_cast<double>(centres.size()))};
    });
    std::vector<Onset> onsets;
    for (const Onset& o : found)
        if (o.misfit < max_misfit) onsets.push_back(o);
    return onsets;
}

// ---- A synthetic fixture: two voices with upper partials whose pitches step
// with continuous phase at known samples, off any grid, in turn 1450 samples
// apart, under a slow 1 dB tremolo, over a steady low drone.

struct Fixture {
    std::vector<double> samples;
    std::vector<double> steps;
};

Fixture stepping_voices(bool stepping) {
    Fixture f;
    const double semitone = std::pow(2.0, 1.0 / 12);
    struct Voice {
        double hz;
        double phase;
        long next;  // next step
        long gap;
        int up;
    } voices[2] = {{523.0, 0, 3100, 2900, 4}, {784.0, 0, 4550, 2900, 3}};
    double drone = 0;
    for (long n = 0; n < 60000; ++n) {
        for (Voice& v : voices)
            if (stepping && n == v.next) {
                v.hz *= std::pow(semitone, v.up);
                v.up = -v.up;
                v.next += v.gap;
                f.steps.push_back(static_cast<double>(n));
            }
        const double tremolo = std::pow(
            10.0, -0.05 * (1 + std::sin(2 * std::numbers::pi * 3.7 * static_cast<double>(n) / sample_rate_hz)) / 2);
        double s = 2000 * std::sin(drone);
        for (Voice& v : voices) {
            for (int k = 1; k <= 8; ++k) s += 3000.0 / k * std::sin(k * v.phase);
            v.phase += 2 * std::numbers::pi * v.hz / sample_rate_hz;
        }
        drone += 2 * std::numbers::pi * 65.0 / sample_rate_hz;
        f.samples.push_back(tremolo * s);
    }
    std::sort(f.steps.begin(), f.steps.end());
    return f;
}

// The fixture is harder than the song: wide steps (three and four
// semitones) whose old and new partials share bins, so only about half are
// taken as clean switches; none may be placed off its step.
TEST(OnsetDetectorTest, PlacesThePitchStepsOfAFixtureWithinTwoMilliseconds) {
    const Fixture f = stepping_voices(true);
    const std::vector<Onset> onsets = find_onsets(f.samples);
    std::size_t found = 0;
    for (const double step : f.steps) {
        bool near = false;
        for (const Onset& o : onsets) near = near || std::fabs(o.sample - step) <= 2 * samples_per_ms;
        found += near;
    }
    for (const Onset& o : onsets) {
        double nearest = 1e9;
        for (const double step : f.steps) nearest = std::min(nearest, std::fabs(o.sample - step));
        EXPECT_LE(nearest, 2 * samples_per_ms) << "an onset at sample " << o.sample << " that is no step";
    }
    EXPECT_GE(found * 10, f.steps.size() * 4) << found << " of " << f.steps.size() << " steps";
}

TEST(OnsetDetectorTest, SteadyVoicesUnderTremoloHaveNoOnset) {
    const Fixture f = stepping_voices(false);
    EXPECT_TRUE(find_onsets(f.samples).empty());
}

// ---- The whole show.

TEST(OnsetTest, OnsetsOfTheHeadlessShowFallOnThePlayerGrid) {
    const std::string wav_path = temp_path("show.wav"), hashes_path = temp_path("show.hashes");
    const std::string raw_path = temp_path("show.raw");
    const std::string command = std::string(INTRO_BINARY) + " --headless --sound on --wav '" + wav_path +
                                "' --hashes '" + hashes_path + "' --opl-capture '" + raw_path + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Wav wav = read_wav(wav_path);
    ASSERT_EQ(wav.rate_hz, 49716u);
    ASSERT_EQ(wav.channels, 1u);
    ASSERT_EQ(wav.bits, 16u);
    const double seconds = static_cast<double>(wav.samples.size()) / sample_rate_hz;
    EXPECT_NEAR(seconds, 158.1, 0.5);

    // The origin: the WAV starts at timer clock 0 and ends at the last tick.
    // Its length is exactly the run's tick count at 16384 clocks a tick, so
    // every tick came at the show's rate and tick k lies at sample
    // k * 16384 / 24 from the WAV's first sample.
    const std::uint64_t ticks = last_tick(hashes_path);
    ASSERT_GT(ticks, 11000u);
    ASSERT_EQ(wav.samples.size(), ticks * 16384 / 24);
    // The interrupt plays the song on odd ticks: player call n at tick
    // 2n + 1, a new row on every third call, the arpeggio's in-between steps
    // on the two calls after it. Onsets are scored against all calls.
    auto call_sample = [](long call) { return static_cast<double>(2 * call + 1) * samples_per_tick; };
    const std::vector<bool> changes = pitch_changes_per_call(raw_path);
    const auto calls = static_cast<std::size_t>((static_cast<double>(wav.samples.size()) / samples_per_tick - 1) / 2);
    ASSERT_GE(changes.size(), calls);

    const std::vector<Onset> onsets = find_onsets(wav.samples);

    std::vector<bool> detected(calls + 1, false);
    std::vector<double> errors_ms;
    std::size_t within_1ms = 0, within_2ms = 0, at_calls_without_change = 0;
    for (const Onset& o : onsets) {
        const long call = std::lround((o.sample / samples_per_tick - 1) / 2);
        const double error_ms = (o.sample - call_sample(call)) / samples_per_ms;
        errors_ms.push_back(std::fabs(error_ms));
        within_1ms += std::fabs(error_ms) <= 1.0;
        within_2ms += std::fabs(error_ms) <= 2.0;
        if (call < 0 || static_cast<std::size_t>(call) > calls) continue;
        const auto at_call = static_cast<std::size_t>(call);
        detected[at_call] = true;
        at_calls_without_change += !changes[at_call];
    }
    std::size_t rows = 0, rows_found = 0, in_between = 0, in_between_found = 0;
    for (std::size_t call = 0; call < calls; ++call) {
        if (!changes[call]) continue;
        if (call % 3 == 0) {
            ++rows;
            rows_found += detected[call];
        } else {
            ++in_between;
            in_between_found += detected[call];
        }
    }
    ASSERT_GT(onsets.size(), 0u) << "no onset found";
    std::sort(errors_ms.begin(), errors_ms.end());
    const auto n = static_cast<double>(onsets.size());
    std::printf("%zu onsets; |error| median %.2f ms, 90%% %.2f ms, 99%% %.2f ms, max %.2f ms\n", onsets.size(),
                errors_ms[errors_ms.size() / 2], errors_ms[errors_ms.size() * 9 / 10],
                errors_ms[errors_ms.size() * 99 / 100], errors_ms.back());
    std::printf("within 1 ms: %.1f%%, within 2 ms: %.1f%%; at calls without a change: %zu\n",
                100 * static_cast<double>(within_1ms) / n, 100 * static_cast<double>(within_2ms) / n,
                at_calls_without_change);
    std::printf("rows that change pitch found: %zu of %zu; in-between steps: %zu of %zu\n", rows_found, rows,
                in_between_found, in_between);

    // An onset placed at random lies within 1 ms of a call (27.5 ms apart)
    // with a chance of 7%, and its median error is 6.9 ms.
    EXPECT_LE(errors_ms[errors_ms.size() / 2], 0.5);
    EXPECT_GE(within_1ms, 0.93 * n);
    EXPECT_GE(within_2ms, 0.995 * n);
    EXPECT_LE(at_calls_without_change, onsets.size() / 200);
    // Most rows that change pitch are found (three quarters are, on this
    // song); the in-between steps of the arpeggios are fewer.
    EXPECT_GE(rows_found, rows * 6 / 10);
    EXPECT_GE(in_between_found, in_between * 2 / 10);
    std::remove(wav_path.c_str());
    std::remove(hashes_path.c_str());
    std::remove(raw_path.c_str());
}

}  // namespace
