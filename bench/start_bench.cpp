// The chip brought to a start point, as a run from there brings it before its
// first frame: every register write of the show up to the start point, the
// samples between moved over where the chip allows (what the program does),
// against making every one of them. Milliseconds per start point: each
// scene's first frame and the show's last.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/host/audio/chip_samples.h"
#include "platform/host/audio/fm_ports.h"
#include "platform/host/show_clock.h"
#include "platform/pc/machine.h"
#include "tests/fm_recorder.h"
#include "tests/song_driver.h"

namespace {

using namespace intro;
using namespace intro::testing;

// The song's writes over the whole show: the music does not follow the scenes.
void record_show_once() {
    if (!recorded_writes.empty()) return;
    host::reset_machine();
    start_fm_recording();
    drive_song(static_cast<std::uint32_t>(host::show_last_tick()));
    stop_fm_recording();
}

void discard(std::uint64_t, const std::int16_t*, std::uint32_t) {}

// Feeds `sound` every write up to the start of `tick`, and brings it there.
void to_start_point(host::ChipSamples& sound, std::uint64_t tick, host::ChipSamplesOut out) {
    const std::uint64_t clock = host::timer_clock_of_show_tick(tick);
    for (const TimedWrite& write : recorded_writes) {
        if (write.clock > clock) break;
        host::chip_samples_write(sound, write.clock, write.reg, write.value, out);
    }
    host::chip_samples_render_to(sound, host::chip_sample_of_show_tick(tick), out);
}

std::uint64_t start_tick(const benchmark::State& state) {
    const auto scene = static_cast<int>(state.range(0));
    return scene < host::show_scene_count ? host::scene_ticks(scene).first_tick : host::show_last_tick();
}

void BM_ChipToStartPointMovingOver(benchmark::State& state) {
    record_show_once();
    const std::uint64_t tick = start_tick(state);
    static host::ChipSamples sound;
    for (auto _ : state) {
        host::chip_samples_reset(sound, host::chip_sample_of_show_tick(tick));
        to_start_point(sound, tick, nullptr);
        benchmark::DoNotOptimize(sound.chip.core.slot[0].pg_phase);
    }
    state.SetLabel("tick " + std::to_string(tick));
}

void BM_ChipToStartPointMakingEverySample(benchmark::State& state) {
    record_show_once();
    const std::uint64_t tick = start_tick(state);
    static host::ChipSamples sound;
    for (auto _ : state) {
        host::chip_samples_reset(sound);
        to_start_point(sound, tick, discard);
        benchmark::DoNotOptimize(sound.chip.core.slot[0].pg_phase);
    }
    state.SetLabel("tick " + std::to_string(tick));
}

// Scenes 0 to 4, then 5 for the last frame.
BENCHMARK(BM_ChipToStartPointMovingOver)->DenseRange(0, host::show_scene_count)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChipToStartPointMakingEverySample)->DenseRange(1, host::show_scene_count)->Unit(benchmark::kMillisecond);

}  // namespace
