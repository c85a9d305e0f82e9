// Offline rendering speed of the song, as a multiple of real time: the
// emulator alone, and the whole path (player, register interface, ports,
// chip with its waveform gate, WAV file).
#include <benchmark/benchmark.h>

#include <cstdint>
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

constexpr std::uint32_t pass_ticks = 6 * 64 * 6;  // one pass of the order list, 31.6 s
constexpr double pass_seconds = pass_ticks * 16384.0 / 24.0 / 49716.0;

// One pass through the timer interrupt, as the show plays it.
void drive_pass() {
    sound_choice = 1;
    opl_reset();
    music_order_pos = music_pattern = music_row = music_substep = 0;
    hook_timer();
    set_timer_rate(show_timer_rate);
    for (std::uint32_t i = 0; i < pass_ticks; ++i) host::raise_timer_interrupt();
    set_timer_rate(standard_timer_rate);
    unhook_timer();
    sound_choice = 0;
}

void play_pass(const char* wav_path) {
    host::reset_machine();
    host::start_audio({true, wav_path, nullptr}, nullptr);
    drive_pass();
    host::finish_audio();
}

struct Write {
    std::uint64_t sample;
    std::uint8_t reg, value;
};
std::vector<Write> song_writes;
std::uint8_t latched = 0;
void record(bool is_write, std::uint16_t port, std::uint8_t value) {
    if (!is_write) return;
    if (port == 0x388) latched = value;
    if (port == 0x389) song_writes.push_back({host::timer_clock_at_last_interrupt() / 24, latched, value});
}

void BM_EmulatorAlone(benchmark::State& state) {
    if (song_writes.empty()) {
        host::reset_machine();
        host::set_port_observer(record);
        // Record the pass's writes once, without rendering.
        drive_pass();
        host::set_port_observer(nullptr);
    }
    static opl3_chip chip;
    const auto total = static_cast<std::uint64_t>(pass_seconds * 49716.0);
    for (auto _ : state) {
        OPL3_Reset(&chip, 49716);
        std::int16_t frame[2];
        std::uint64_t done = 0;
        for (const Write& w : song_writes) {
            for (; done < w.sample; ++done) OPL3_Generate(&chip, frame);
            OPL3_WriteReg(&chip, w.reg, w.value);
        }
        for (; done < total; ++done) OPL3_Generate(&chip, frame);
        benchmark::DoNotOptimize(frame);
    }
    state.counters["x_real_time"] = benchmark::Counter(pass_seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EmulatorAlone)->Unit(benchmark::kMillisecond);

void BM_OfflineSongToWav(benchmark::State& state) {
    for (auto _ : state) play_pass("/dev/null");
    state.counters["x_real_time"] = benchmark::Counter(pass_seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OfflineSongToWav)->Unit(benchmark::kMillisecond);

void BM_PlayerAndPortsOnly(benchmark::State& state) {
    for (auto _ : state) play_pass(nullptr);
    state.counters["x_real_time"] = benchmark::Counter(pass_seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlayerAndPortsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
