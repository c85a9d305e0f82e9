// The song: order list, patterns, instruments and the F-number table.
#pragma once
#include <cstdint>

namespace intro {

// One channel of one pattern row.
struct PatternCell {
    std::uint8_t block;       // 0xFF: no note; else block * 4, ORed into 0xB0 + channel
    std::uint8_t note;        // fnum_table index 0-47, 0xFF without a note
    std::uint8_t level;       // 0xFF: none; else modulator level (carrier gets | 0x80)
    std::uint8_t instrument;  // 0xFF: none; else song_instruments index 0-2
    std::uint8_t effect;      // 0xA0-0xAF arpeggio, 0x30 pattern break, others nothing
};
static_assert(sizeof(PatternCell) == 5, "pattern cells are 5 bytes");

// Bytes 0-7 go to the operator registers of instrument_regs, byte 8 to 0xC0 + channel.
struct Instrument {
    std::uint8_t bytes[9];
};
static_assert(sizeof(Instrument) == 9, "instruments are 9 bytes");

constexpr std::uint8_t order_list_end = 99;
extern const std::uint8_t order_list[7];
// [pattern][row][channel]: byte p * 1280 + r * 20 + ch * 5.
extern const PatternCell song_patterns[6][64][4];
extern const Instrument song_instruments[3];
// One F-number per semitone, 48 entries.
extern const std::uint16_t fnum_table[48];
// Operator offset of channels 0-3.
extern const std::uint8_t op_offsets[4];
// Registers that instrument bytes 0-8 go to (plus operator offset, or channel for 0xC0).
extern const std::uint8_t instrument_regs[9];

}  // namespace intro
