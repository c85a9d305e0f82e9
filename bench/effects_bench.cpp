// Per-frame cost of the full-screen renderers; each runs once per tick at 72.8 Hz.
#include <benchmark/benchmark.h>

#include "core/scene_clock.h"
#include "effects/noise.h"
#include "effects/tunnel.h"
#include "effects/tunnel_maps.h"
#include "platform/video.h"

namespace intro {
namespace {

void BM_render_tunnel(benchmark::State& state) {
    build_tunnel_map();
    make_tunnel_texture(0x11, 0x44, 0x55, 0x66);
    twist_map(1);
    overlay_enable = 1;
    std::uint16_t u = 0;
    for (auto _ : state) {
        render_tunnel(u, u * 3);
        ++u;
        benchmark::DoNotOptimize(text_memory);
    }
}
BENCHMARK(BM_render_tunnel);

void BM_noise_screen(benchmark::State& state) {
    for (auto _ : state) {
        noise_screen(0x11);
        benchmark::DoNotOptimize(text_memory);
    }
}
BENCHMARK(BM_noise_screen);

void BM_noise_bands(benchmark::State& state) {
    fx_params[3] = 0x77;
    fx_params[4] = 0x11;
    band_split = 0;
    for (auto _ : state) {
        noise_bands();
        band_split = static_cast<std::uint8_t>((band_split + 1) % 81);
        benchmark::DoNotOptimize(text_memory);
    }
}
BENCHMARK(BM_noise_bands);

void BM_noise_pattern_screen(benchmark::State& state) {
    for (auto _ : state) {
        noise_pattern_screen();
        ++ticks_done;
        benchmark::DoNotOptimize(text_memory);
    }
}
BENCHMARK(BM_noise_pattern_screen);

}  // namespace
}  // namespace intro
