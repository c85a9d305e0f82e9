// The terminal's output over the whole show, one frame per tick as the
// program draws them at full speed, at each colour depth: bytes sent against
// a naive full redraw (every cell of every frame with both its colours in
// full and its glyph, one cursor move a row), and the encoder's time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "platform/host/cp437.h"
#include "platform/host/terminal/page_encoder.h"
#include "platform/pc/machine.h"
#include "platform/video.h"
#include "program/entry.h"

namespace intro {
namespace {

struct Tally {
    host::PageEncoder encoder;
    host::ColourCodes naive_codes;
    double bytes = 0, naive_bytes = 0, frames = 0, changed_frames = 0, encoding_seconds = 0;
    bool prompt_answered = false;
} tally;

std::size_t naive_frame_bytes() {
    std::size_t bytes = 0;
    for (int row = 0; row < text_rows; ++row) {
        bytes += 5 + (row >= 9 ? 2 : 1);  // CSI row ;1H
        for (int column = 0; column < text_columns; ++column) {
            const TextCell cell = text_memory[row * text_columns + column];
            bytes += 4 + tally.naive_codes.foreground[cell.attribute & 15].size() +
                     tally.naive_codes.background[cell.attribute >> 4].size() +
                     std::strlen(reinterpret_cast<const char*>(host::cp437_glyphs[cell.character]));
        }
    }
    return bytes;
}

void present() {
    const auto start = std::chrono::steady_clock::now();
    host::encode_page(tally.encoder, text_memory, host::cursor_column(), host::cursor_row(), host::blink_disabled());
    tally.encoding_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    tally.bytes += static_cast<double>(tally.encoder.length);
    tally.frames += 1;
    if (tally.encoder.length > 0) tally.changed_frames += 1;
    tally.naive_bytes += static_cast<double>(naive_frame_bytes());
}

void ignore_console(const char*) {}
std::uint8_t answer_silence() {
    tally.prompt_answered = true;
    return '0';
}
// Each pass is shown, then one tick passes: the terminal's pace when the
// machine keeps up.
bool show_and_tick() {
    present();
    host::raise_timer_interrupt();
    return false;
}
void take_screen() { host::forget_terminal(tally.encoder, 0, 0, true); }

void BM_TerminalBytesPerShow(benchmark::State& state) {
    const auto depth = static_cast<host::ColourDepth>(state.range(0));
    double encoding_seconds = 0;
    for (auto _ : state) {
        host::reset_machine();
        host::prepare_encoder(tally.encoder, depth);
        tally.naive_codes = host::make_colour_codes(depth);
        tally.bytes = tally.naive_bytes = tally.frames = tally.changed_frames = tally.encoding_seconds = 0;
        host::install_backend({ignore_console, answer_silence, show_and_tick, take_screen});
        run_intro();
        encoding_seconds = tally.encoding_seconds;
    }
    state.counters["MB"] = tally.bytes / 1e6;
    state.counters["naive_MB"] = tally.naive_bytes / 1e6;
    state.counters["of_naive"] = tally.bytes / tally.naive_bytes;
    state.counters["per_changed_frame"] = tally.bytes / tally.changed_frames;
    state.counters["changed_frames"] = tally.changed_frames;
    state.counters["us_per_frame"] = encoding_seconds * 1e6 / tally.frames;
}
BENCHMARK(BM_TerminalBytesPerShow)
    ->ArgName("depth")
    ->Arg(static_cast<int>(host::ColourDepth::truecolour))
    ->Arg(static_cast<int>(host::ColourDepth::cube256))
    ->Arg(static_cast<int>(host::ColourDepth::ansi16))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace intro
