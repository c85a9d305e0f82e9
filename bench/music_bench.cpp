// Offline rendering speed of the song, as a multiple of real time: the
// emulator alone, and the whole path (player, register interface, ports,
// chip with its waveform gate, WAV file).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/audio/fm_ports.h"
#include "platform/host/audio/opl_chip.h"
#include "platform/host/audio/wav.h"
#include "platform/host/show_clock.h"
#include "platform/pc/machine.h"
#include "platform/pc/timebase.h"
#include "tests/fm_recorder.h"
#include "tests/song_driver.h"

namespace {

using namespace intro;
using namespace intro::testing;

constexpr std::uint64_t pass_ns =
    host::ticks_to_ns(song_pass_ticks, host::show_tick.timer_clocks, host::Rounding::nearest);
constexpr double pass_seconds = static_cast<double>(pass_ns) / 1e9;

// The chip on its ports, with a WAV sink when a path is given.
void play_pass(benchmark::State& state, const char* wav_path) {
    host::reset_machine();
    host::attach_fm_ports();
    host::OutputFile wav;
    std::string complaint;
    if (wav_path) {
        if (!wav.create("--wav", wav_path, complaint)) return state.SkipWithError(complaint.c_str());
        host::start_wav(wav);
    }
    drive_song(song_pass_ticks);
    host::finish_wav();
    host::detach_fm_ports();
    if (wav_path && !wav.commit(complaint)) state.SkipWithError(complaint.c_str());
}

// Records the pass's writes once, without rendering.
void record_pass_once() {
    if (!recorded_writes.empty()) return;
    host::reset_machine();
    start_fm_recording();
    drive_song(song_pass_ticks);
    stop_fm_recording();
}

void BM_EmulatorAlone(benchmark::State& state) {
    record_pass_once();
    static opl3_chip chip;
    const std::uint64_t total =
        host::chip_sample_at(host::timer_clock_of_show_tick(song_pass_ticks), host::Rounding::down);
    for (auto _ : state) {
        OPL3_Reset(&chip, 49716);
        std::int16_t frame[2];
        std::uint64_t done = 0;
        for (const TimedWrite& w : recorded_writes) {
            for (; done < host::chip_sample_at(w.clock, host::Rounding::down); ++done) OPL3_Generate(&chip, frame);
            OPL3_WriteReg(&chip, w.reg, w.value);
        }
        for (; done < total; ++done) OPL3_Generate(&chip, frame);
        benchmark::DoNotOptimize(frame);
    }
    state.counters["x_real_time"] = benchmark::Counter(pass_seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EmulatorAlone)->Unit(benchmark::kMillisecond);

void BM_OfflineSongToWav(benchmark::State& state) {
    for (auto _ : state) play_pass(state, "/dev/null");
    state.counters["x_real_time"] = benchmark::Counter(pass_seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OfflineSongToWav)->Unit(benchmark::kMillisecond);

// The chip as the speakers run it: one tick's samples at a time, the thread
// asleep for a tick in between (as a device callback or a tick thread is),
// against the same samples rendered in one go. CPU nanoseconds per sample;
// what sleeping costs the next burst is the machine's, not the chip's.
double chip_cpu_ns_per_sample(bool sleep_between_ticks) {
    static host::OplChip chip;
    host::opl_chip_reset(chip);
    // The samples of a tick, to the nearest whole one (682.67).
    constexpr auto samples_per_tick = static_cast<std::uint32_t>(
        host::convert_events(host::show_tick, 1, host::chip_sample_length, host::Rounding::down));
    constexpr std::uint64_t ticks = 146;  // two seconds of show
    std::int16_t samples[samples_per_tick + 1];
    std::size_t next_write = 0;
    std::int64_t cpu_ns = 0;
    for (std::uint64_t tick = 0; tick < ticks; ++tick) {
        timespec before{}, after{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        for (; next_write < recorded_writes.size() &&
               recorded_writes[next_write].clock <= host::timer_clock_of_show_tick(tick);
             ++next_write)
            host::opl_chip_write(chip, recorded_writes[next_write].reg, recorded_writes[next_write].value);
        host::opl_chip_render(chip, samples, samples_per_tick);
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        cpu_ns += (after.tv_sec - before.tv_sec) * std::int64_t{1'000'000'000} + (after.tv_nsec - before.tv_nsec);
        benchmark::DoNotOptimize(samples);
        if (sleep_between_ticks)
            std::this_thread::sleep_for(
                std::chrono::nanoseconds(host::ticks_to_ns(1, host::show_tick.timer_clocks, host::Rounding::nearest)));
    }
    return static_cast<double>(cpu_ns) / (ticks * samples_per_tick);
}

void BM_ChipPerSampleInTickBursts(benchmark::State& state) {
    record_pass_once();
    double ns = 0;
    for (auto _ : state) ns = chip_cpu_ns_per_sample(state.range(0) != 0);
    state.counters["cpu_ns_per_sample"] = ns;
}
BENCHMARK(BM_ChipPerSampleInTickBursts)
    ->ArgName("asleep_between")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_PlayerAndPortsOnly(benchmark::State& state) {
    for (auto _ : state) play_pass(state, nullptr);
    state.counters["x_real_time"] = benchmark::Counter(pass_seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlayerAndPortsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
