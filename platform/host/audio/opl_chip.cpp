#include "platform/host/audio/opl_chip.h"

#include <array>
#include <cstddef>

namespace intro::host {

namespace {

constexpr std::uint8_t test_register = 0x01;
constexpr std::uint8_t waveform_select_enable = 0x20;
constexpr std::uint8_t first_waveform_register = 0xE0;
constexpr std::uint8_t last_waveform_register = 0xF5;

// The frequency multipliers of registers 0x20-0x35, times two (the chip's
// 0.5, 1, 2, ... 10, 10, 12, 12, 15, 15).
constexpr std::uint8_t multiplier_times_2[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
// An operator's envelope at its quietest, and at full level.
constexpr std::int16_t envelope_silent = 0x1FF;
constexpr std::int16_t envelope_full = 0;
// The free-running counters beside the sample counter: the tremolo steps
// every 64 samples through 210 positions, the vibrato every 1024 through 8,
// and the rhythm section's noise generator is a shift register stepped
// every sample.
constexpr std::uint64_t samples_per_tremolo_step = 64;
constexpr unsigned tremolo_positions = 210;
constexpr std::uint64_t samples_per_vibrato_step = 1024;
constexpr unsigned vibrato_positions = 8;
constexpr std::uint32_t noise_feedback = 0x800302;
constexpr std::uint8_t rhythm_on = 0x20;

// The noise register's step is linear in its 24 bits: n steps are one
// matrix product, the matrices of 2^k steps squared up from one step.
constexpr int noise_bits = 24;
using NoiseSteps = std::array<std::uint32_t, noise_bits>;  // column j: what bit j becomes

constexpr std::uint32_t noise_step(std::uint32_t noise) { return ((noise & 1) ? noise ^ noise_feedback : noise) >> 1; }

constexpr std::uint32_t moved_on(const NoiseSteps& steps, std::uint32_t noise) {
    std::uint32_t result = 0;
    for (int bit = 0; bit < noise_bits; ++bit)
        if ((noise >> bit) & 1) result ^= steps[static_cast<std::size_t>(bit)];
    return result;
}

std::array<NoiseSteps, 64> powers_of_two_noise_steps() {
    std::array<NoiseSteps, 64> powers{};
    for (int bit = 0; bit < noise_bits; ++bit) powers[0][static_cast<std::size_t>(bit)] = noise_step(1u << bit);
    for (std::size_t k = 1; k < powers.size(); ++k)
        for (std::size_t bit = 0; bit < noise_bits; ++bit) powers[k][bit] = moved_on(powers[k - 1], powers[k - 1][bit]);
    return powers;
}

// Squared up at the first skip (microseconds) rather than stored: 6 kB that
// the web page would download otherwise.
const std::array<NoiseSteps, 64>& noise_steps_by_power_of_two() {
    static const std::array<NoiseSteps, 64> powers = powers_of_two_noise_steps();
    return powers;
}

std::uint32_t noise_after(std::uint32_t noise, std::uint64_t count) {
    const auto& powers = noise_steps_by_power_of_two();
    for (std::size_t k = 0; count != 0; ++k, count >>= 1)
        if (count & 1) noise = moved_on(powers[k], noise);
    return noise;
}

// What the core's waveform register holds: the written value, or the sine
// while the gate is closed.
void apply_waveform(OplChip& chip, std::uint8_t index) {
    const std::uint8_t value = chip.waveform_gate_open ? chip.waveform[index] : 0;
    OPL3_WriteReg(&chip.core, static_cast<std::uint16_t>(first_waveform_register + index), value);
}

// Whether every operator's envelope stays where it is, sample after sample,
// and its phase moves by the same step.
bool only_phases_move(const opl3_chip& core) {
    if ((core.rhy & rhythm_on) != 0) return false;
    for (const opl3_slot& slot : core.slot) {
        if (slot.reg_vib) return false;
        const bool silent = slot.key == 0 && slot.eg_rout == envelope_silent;
        // At full level an attack and a decay to sustain level 0 end at
        // once, and a sustaining envelope stays there.
        const bool held_full = slot.key != 0 && slot.reg_type && slot.reg_sl == 0 && slot.eg_rout == envelope_full;
        if (!silent && !held_full) return false;
    }
    return true;
}

// Steps of a counter that moves each time the sample counter, counting up
// from `timer` for `count` samples, passes a multiple of `period`.
std::uint64_t steps_passed(std::uint64_t timer, std::uint64_t count, std::uint64_t period) {
    return (timer + count) / period - timer / period;
}

}  // namespace

void opl_chip_reset(OplChip& chip) {
    OPL3_Reset(&chip.core, opl_sample_rate_hz);
    for (std::uint8_t& value : chip.waveform) value = 0;
    chip.waveform_gate_open = false;
}

void opl_chip_write(OplChip& chip, std::uint8_t reg, std::uint8_t value) {
    if (reg >= first_waveform_register && reg <= last_waveform_register) {
        const auto index = static_cast<std::uint8_t>(reg - first_waveform_register);
        chip.waveform[index] = value;
        apply_waveform(chip, index);
        return;
    }
    if (reg == test_register) {
        const bool open = (value & waveform_select_enable) != 0;
        if (open != chip.waveform_gate_open) {
            chip.waveform_gate_open = open;
            for (std::size_t index = 0; index < sizeof chip.waveform; ++index)
                apply_waveform(chip, static_cast<std::uint8_t>(index));
        }
    }
    OPL3_WriteReg(&chip.core, reg, value);
}

void opl_chip_render(OplChip& chip, std::int16_t* samples, std::uint32_t count) {
    // In OPL2 mode the core sends every channel to both outputs alike.
    std::int16_t stereo[2];
    for (std::uint32_t i = 0; i < count; ++i) {
        OPL3_Generate(&chip.core, stereo);
        samples[i] = stereo[0];
    }
}

bool opl_chip_skip(OplChip& chip, std::uint64_t count) {
    opl3_chip& core = chip.core;
    if (!only_phases_move(core)) return false;
    // Each sample adds an operator's phase step: its channel's frequency
    // number in its block, times the operator's multiplier.
    for (opl3_slot& slot : core.slot) {
        const std::uint32_t base = (std::uint32_t{slot.channel->f_num} << slot.channel->block) >> 1;
        const std::uint32_t step = (base * multiplier_times_2[slot.reg_mult]) >> 1;
        slot.pg_phase += static_cast<std::uint32_t>(step * count);
    }
    const std::uint64_t timer = core.timer;
    core.tremolopos = static_cast<std::uint8_t>(
        (core.tremolopos + steps_passed(timer, count, samples_per_tremolo_step)) % tremolo_positions);
    // The tremolo's depth rises over the first half of its positions and falls over the second.
    const unsigned from_silent =
        core.tremolopos < tremolo_positions / 2 ? core.tremolopos : tremolo_positions - core.tremolopos;
    core.tremolo = static_cast<std::uint8_t>(from_silent >> core.tremoloshift);
    core.vibpos = static_cast<std::uint8_t>((core.vibpos + steps_passed(timer, count, samples_per_vibrato_step)) %
                                            vibrato_positions);
    core.timer = static_cast<std::uint16_t>(timer + count);
    core.noise = noise_after(core.noise, count);
    core.writebuf_samplecnt += count;
    return true;
}

}  // namespace intro::host
