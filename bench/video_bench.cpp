// Encoding speed of the video files, as frames per second and as a multiple
// of real time, on content of the show's kind: a moving half-block plasma of
// the 16 text colours with a band of fixed lettering, and a tone for the
// sound, pushed tick by tick as the headless run will. The whole show is
// about 11,500 ticks (158 s); its .mp4 should take under 32 s (5x).
// Peak memory: /usr/bin/time -v build/release/bench/video_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/output_file.h"
#include "platform/host/video/encoder.h"

namespace {

using namespace intro::host;

void draw(std::uint64_t tick, std::vector<std::uint8_t>& indices) {
    const auto t = static_cast<double>(tick);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x) {
            const double plasma =
                std::sin(x * 0.21 + t * 0.05) + std::cos(y * 0.17 - t * 0.031) + std::sin((x + y) * 0.09 + t * 0.023);
            auto colour = static_cast<std::uint8_t>(static_cast<int>(8 + 2.6 * plasma) & 15);
            // Rows 20-29: fixed lettering, white strokes on the moving ground.
            if (y >= 20 && y < 30 && (x / 3 + y) % 4 == 0) colour = 15;
            // The upper half block is lines 0-6 of its cell, the lower 7-15.
            const int first_line = y / 2 * 16 + (y % 2 ? 7 : 0), lines = y % 2 ? 9 : 7;
            for (int line = first_line; line < first_line + lines; ++line)
                std::fill_n(indices.begin() + line * 720 + x * 9, 9, colour);
        }
}

void BM_EncodeShow(benchmark::State& state, const char* extension) {
    const auto ticks = static_cast<std::uint64_t>(state.range(0));
    const std::string path = std::string("/tmp/intro_video_bench") + extension;
    std::vector<std::uint8_t> indices(720 * 400);
    std::vector<std::int16_t> tone;
    for (auto _ : state) {
        OutputFile file;
        std::string complaint;
        if (!file.create("--video", path, complaint)) {
            state.SkipWithError(complaint.c_str());
            return;
        }
        auto encoder = VideoEncoder::open(file);
        for (std::uint64_t tick = 0; encoder && tick < ticks; ++tick) {
            draw(tick, indices);
            const std::uint64_t first = chip_sample_at(timer_clock_of_show_tick(tick), Rounding::down);
            const std::uint64_t end = chip_sample_at(timer_clock_of_show_tick(tick + 1), Rounding::down);
            tone.resize(end - first);
            for (std::size_t i = 0; i < tone.size(); ++i)
                tone[i] = static_cast<std::int16_t>(8000 * std::sin(static_cast<double>(first + i) * 0.0556));
            if (!encoder->push_frame(tick, indices.data()) || !encoder->push_audio(first, tone.data(), tone.size()))
                break;
        }
        if (encoder) encoder->finish();
        encoder.reset();
        if (!file.commit(complaint)) {
            state.SkipWithError(complaint.c_str());
            return;
        }
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(ticks) * video_tick_s, benchmark::Counter::kIsIterationInvariantRate);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file) {
        std::fseek(file, 0, SEEK_END);
        state.counters["file_MB"] = static_cast<double>(std::ftell(file)) / 1e6;
        std::fclose(file);
    }
    std::remove(path.c_str());
}

BENCHMARK_CAPTURE(BM_EncodeShow, mp4, ".mp4")->Arg(11500)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EncodeShow, mkv, ".mkv")->Arg(11500)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EncodeShow, webm, ".webm")->Arg(11500)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
