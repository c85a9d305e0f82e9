// Per-frame costs of scene 3: the globe in both texture modes and the fire;
// and the whole show on the virtual clock, against its 158.1 s of real time.
#include <benchmark/benchmark.h>

#include <chrono>

#include "effects/fire.h"
#include "effects/sphere.h"
#include "effects/tunnel.h"
#include "effects/tunnel_maps.h"
#include "platform/host/headless.h"
#include "platform/pc/machine.h"
#include "program/entry.h"

namespace intro {
namespace {

void BM_RenderMapRows(benchmark::State& state) {
    const auto mode = static_cast<std::uint16_t>(state.range(0));
    const auto zoom = static_cast<std::uint16_t>(state.range(1));
    build_sphere_map();
    if (mode != 0) prepare_map_variant();
    std::uint16_t offset = 0;
    for (auto _ : state) {
        render_map_rows(offset++, zoom, mode);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderMapRows)->ArgNames({"mode", "zoom"})->Args({0, 16})->Args({0, 32})->Args({1, 16})->Args({1, 8});

void BM_FireStep(benchmark::State& state) {
    build_sphere_map();
    prepare_map_variant();
    for (auto _ : state) {
        fire_step();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FireStep);

// The five scenes without sound, one frame per tick, as fast as they go.
void BM_WholeShowHeadless(benchmark::State& state) {
    constexpr double show_seconds = 158.1;
    double seconds = 0;
    for (auto _ : state) {
        host::reset_machine();
        const auto start = std::chrono::steady_clock::now();
        host::run_headless(host::HeadlessSetup{});
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["times_real_time"] = show_seconds / seconds;
}
BENCHMARK(BM_WholeShowHeadless)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace intro
