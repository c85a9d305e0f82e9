#include "platform/host/audio/capture.h"

#include <array>
#include <optional>
#include <vector>

#include "platform/host/audio/capture_files.h"
#include "platform/host/audio/fm_ports.h"

namespace intro::host {

namespace {

struct Capture {
    OutputFile* file = nullptr;
    bool raw = false;
    std::vector<CapturedWrite> writes;
    std::uint64_t start_clock = 0;
    // Before the start: each register's newest value, until they open the capture.
    std::array<std::optional<std::uint8_t>, 256> registers_before_start;
    bool started = false;
} capture;

void open_with_registers_before_start() {
    capture.started = true;
    for (unsigned reg = 0; reg < capture.registers_before_start.size(); ++reg)
        if (const auto value = capture.registers_before_start[reg])
            capture.writes.push_back({capture.start_clock, static_cast<std::uint8_t>(reg), *value});
}

void capture_write(std::uint64_t timer_clock, std::uint8_t reg, std::uint8_t value) {
    if (timer_clock < capture.start_clock) {
        capture.registers_before_start[reg] = value;
        return;
    }
    if (!capture.started) open_with_registers_before_start();
    capture.writes.push_back({timer_clock, reg, value});
}

}  // namespace

void start_capture(OutputFile& file, std::uint64_t start_clock) {
    capture.file = &file;
    capture.raw = file.path().ends_with(".raw");
    capture.writes.clear();
    capture.start_clock = start_clock;
    capture.registers_before_start.fill(std::nullopt);
    capture.started = false;
    // Room for five times the show's some 12,000 writes, so that the
    // interrupt does not allocate.
    capture.writes.reserve(1 << 16);
    add_fm_sink({capture_write});
}

void finish_capture() {
    if (!capture.file) return;
    if (!capture.started) open_with_registers_before_start();
    const std::vector<std::uint8_t> bytes = capture.raw ? raw_capture(capture.writes) : dro_capture(capture.writes);
    capture.file->write(bytes.data(), bytes.size());
    capture.file = nullptr;
}

}  // namespace intro::host
