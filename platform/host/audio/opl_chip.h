// An emulated YM3812 at its own sample rate (14.31818 MHz / 288), built on
// the Nuked OPL3 core. The OPL3 core applies the waveform registers
// 0xE0-0xF5 always; a YM3812 ignores them while register 0x01 bit 5 is clear,
// and this chip does the same.
#pragma once
#include <cstdint>

// The core is C, and its header does not say so.
extern "C" {
#include <adplug/nukedopl.h>
}

namespace intro::host {

// Chip samples per second, as the core and a WAV header take it: a whole
// number, where the chip's true rate is the timer's clock / 24 (49715.9 Hz,
// timebase.h), to which every sample is placed.
constexpr std::uint32_t opl_sample_rate_hz = 49716;

struct OplChip {
    opl3_chip core;
    std::uint8_t waveform[0x16];  // 0xE0-0xF5 as written, applied while the gate is open
    bool waveform_gate_open;
};

// Power-on state: every register 0, silent.
void opl_chip_reset(OplChip& chip);
void opl_chip_write(OplChip& chip, std::uint8_t reg, std::uint8_t value);
// The next `count` samples of the chip's single output.
void opl_chip_render(OplChip& chip, std::int16_t* samples, std::uint32_t count);

// Moves the chip on by `count` samples without making them, leaving the
// state that rendering them would, when nothing in it but its counters and
// phases moves: every operator silent and keyed off, or keyed on and held
// at full level by a sustaining envelope (sustain level 0), with no
// vibrato and no rhythm section. That is the song's chip between the
// attacks of its notes; a frequency write leaves it so. Returns false,
// moving nothing, otherwise. What it cannot set is each operator's memory
// of its last two outputs, which feeds its feedback: render a few samples
// after it before keeping any (chip_samples.h).
bool opl_chip_skip(OplChip& chip, std::uint64_t count);

}  // namespace intro::host
