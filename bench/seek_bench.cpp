// The player's seek as the window serves it, on the virtual clock: the
// show's memory put back, the machine power-cycled, the passes before the
// sought tick played with the music, and the speakers' chip taking every
// write while it moves over the samples before the tick, up to the tick's
// first frame. Fifty ticks across the show, in a shuffled order (back and
// on): the median and the worst, in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/host/audio/chip_samples.h"
#include "platform/host/audio/fm_ports.h"
#include "platform/host/headless.h"
#include "platform/host/show_clock.h"
#include "platform/host/show_memory.h"
#include "platform/pc/machine.h"

namespace {

using namespace intro;

host::ChipSamples speakers_chip;
void speakers_write(std::uint64_t timer_clock, std::uint8_t reg, std::uint8_t value) {
    host::chip_samples_write(speakers_chip, timer_clock, reg, value, nullptr);
}

// One seek to `tick`: until the frame of the tick is drawn and the chip is there.
void seek_to(std::uint64_t tick) {
    host::restore_show_memory();
    host::power_cycle_machine();
    host::chip_samples_reset(speakers_chip, host::chip_sample_of_show_tick(tick));
    host::HeadlessSetup setup;
    setup.sound_answer = '1';
    setup.start_tick = tick;
    setup.stop_after_tick = tick;
    host::run_headless(setup);
    host::chip_samples_render_to(speakers_chip, host::chip_sample_of_show_tick(tick), nullptr);
}

void BM_SeekAcrossTheShow(benchmark::State& state) {
    host::keep_show_memory();
    host::reset_machine();
    host::attach_fm_ports();
    host::add_fm_sink({speakers_write});
    std::vector<std::uint64_t> ticks;
    for (std::uint64_t i = 0; i < 50; ++i) ticks.push_back(host::show_last_tick() * (i * 37 % 50) / 49);
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (const std::uint64_t tick : ticks) {
            const auto start = std::chrono::steady_clock::now();
            seek_to(tick);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
    host::detach_fm_ports();
}
BENCHMARK(BM_SeekAcrossTheShow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
