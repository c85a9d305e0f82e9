#include "platform/host/audio/capture_files.h"

#include <array>
#include <map>

#include "platform/pc/machine.h"
#include "platform/pc/timebase.h"

namespace intro::host {

namespace {

// The YM3812's registers: timers and test, rhythm, the nine channels and
// the eighteen operators (offsets 0-5, 8-13, 16-21 in each bank of 0x20).
bool implemented(std::uint8_t reg) {
    if (reg >= 0x01 && reg <= 0x04) return true;
    if (reg == 0x08 || reg == 0xBD) return true;
    if ((reg >= 0xA0 && reg <= 0xA8) || (reg >= 0xB0 && reg <= 0xB8) || (reg >= 0xC0 && reg <= 0xC8)) return true;
    const bool operator_bank = (reg >= 0x20 && reg < 0xA0) || reg >= 0xE0;
    const unsigned slot = reg & 0x1F;
    return operator_bank && slot <= 0x15 && (slot & 7) < 6;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The player calls all fall on one phase of the unit grid; the resets around
// the show fall between and are placed at the call before them.
std::uint64_t most_common_phase(const std::vector<CapturedWrite>& writes) {
    std::map<std::uint64_t, std::size_t> count;
    for (const CapturedWrite& write : writes) ++count[write.timer_clock % raw_clocks_per_unit];
    std::uint64_t phase = 0;
    std::size_t best = 0;
    for (const auto& [candidate, n] : count)
        if (n > best) {
            best = n;
            phase = candidate;
        }
    return phase;
}

}  // namespace

std::vector<std::uint8_t> raw_capture(const std::vector<CapturedWrite>& writes) {
    constexpr std::uint8_t command_delay = 0x00;
    constexpr std::uint8_t command_control = 0x02;
    std::vector<std::uint8_t> out = {'R', 'A', 'W', 'A', 'D', 'A', 'T', 'A'};
    put16(out, raw_clocks_per_unit);
    // The player ignores the header's clock until a speed command sets it.
    out.insert(out.end(), {0x00, command_control});
    put16(out, raw_clocks_per_unit);
    const std::uint64_t phase = most_common_phase(writes);
    auto unit_of = [phase](std::uint64_t clock) { return clock < phase ? 0 : (clock - phase) / raw_clocks_per_unit; };
    std::uint64_t unit = writes.empty() ? 0 : unit_of(writes.front().timer_clock);
    for (const CapturedWrite& write : writes) {
        if (!implemented(write.reg) || write.reg == command_control) continue;
        const std::uint64_t target = unit_of(write.timer_clock);
        for (std::uint64_t wait = target - unit; wait > 0;) {
            const std::uint64_t step = wait < 255 ? wait : 255;
            out.insert(out.end(), {static_cast<std::uint8_t>(step), command_delay});
            wait -= step;
        }
        unit = target;
        out.insert(out.end(), {write.value, write.reg});
    }
    // One unit after the last writes, so that they are played; then the end mark.
    out.insert(out.end(), {0x01, command_delay, 0xFF, 0xFF});
    return out;
}

std::vector<std::uint8_t> dro_capture(const std::vector<CapturedWrite>& writes) {
    constexpr std::uint8_t short_delay_code = 0xFE;  // delay of value + 1 ms
    constexpr std::uint8_t long_delay_code = 0xFF;   // delay of (value + 1) * 256 ms
    std::array<int, 256> code_of{};
    code_of.fill(-1);
    std::vector<std::uint8_t> codemap;
    std::vector<std::uint8_t> pairs;
    const std::uint64_t start_ms =
        writes.empty() ? 0 : timer_clocks_to_ms(writes.front().timer_clock, Rounding::nearest);
    std::uint64_t now_ms = start_ms;
    for (const CapturedWrite& write : writes) {
        if (!implemented(write.reg)) continue;
        for (std::uint64_t wait = timer_clocks_to_ms(write.timer_clock, Rounding::nearest) - now_ms; wait > 0;) {
            if (wait >= 256) {
                const std::uint64_t blocks = wait / 256 < 256 ? wait / 256 : 256;
                pairs.insert(pairs.end(), {long_delay_code, static_cast<std::uint8_t>(blocks - 1)});
                wait -= blocks * 256;
            } else {
                pairs.insert(pairs.end(), {short_delay_code, static_cast<std::uint8_t>(wait - 1)});
                wait = 0;
            }
        }
        now_ms = timer_clocks_to_ms(write.timer_clock, Rounding::nearest);
        if (code_of[write.reg] < 0) {
            code_of[write.reg] = static_cast<int>(codemap.size());
            codemap.push_back(write.reg);
        }
        pairs.insert(pairs.end(), {static_cast<std::uint8_t>(code_of[write.reg]), write.value});
    }
    std::vector<std::uint8_t> out = {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L'};
    put16(out, 2);  // version 2.0
    put16(out, 0);
    put32(out, static_cast<std::uint32_t>(pairs.size() / 2));
    put32(out, static_cast<std::uint32_t>(now_ms - start_ms));
    out.insert(out.end(), {0x00, 0x00, 0x00});  // OPL2, interleaved pairs, uncompressed
    out.insert(out.end(), {short_delay_code, long_delay_code, static_cast<std::uint8_t>(codemap.size())});
    out.insert(out.end(), codemap.begin(), codemap.end());
    out.insert(out.end(), pairs.begin(), pairs.end());
    return out;
}

}  // namespace intro::host
