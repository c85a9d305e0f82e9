#include "music/player.h"

#include "data/song.h"
#include "music/opl.h"

namespace intro {

std::uint8_t music_order_pos = 0;
std::uint8_t music_pattern = 0;
std::uint8_t music_row = 0;
std::uint8_t music_substep = 0;
std::uint8_t substep_block[3][4];
std::uint16_t substep_fnum[3][4];
const PatternCell (*music_patterns)[64][4] = song_patterns;

namespace {

constexpr std::uint8_t none = 0xFF;
constexpr std::uint8_t effect_pattern_break = 0x30;
constexpr std::uint8_t arpeggio_high_nibble = 0xA0;
constexpr std::uint8_t key_on = 0x20;
constexpr std::uint16_t fnum_field_max = 0x3FF;
constexpr std::uint8_t one_block = 0x04;  // block field starts at bit 2
constexpr std::uint8_t rows_per_pattern = 64;
constexpr std::uint8_t substeps_per_row = 3;

// The F-number field has 10 bits; a larger table entry is the same pitch as
// half of it one block higher (the table doubles every twelve entries).
void frequency_write(std::uint8_t channel, std::uint8_t block, std::uint16_t fnum) {
    if (fnum > fnum_field_max) {
        fnum = static_cast<std::uint16_t>(fnum >> 1);
        block = static_cast<std::uint8_t>(block + one_block);
    }
    opl_write(static_cast<std::uint8_t>(0xB0 + channel), static_cast<std::uint8_t>((fnum >> 8) | block | key_on));
    opl_write(static_cast<std::uint8_t>(0xA0 + channel), static_cast<std::uint8_t>(fnum & 0xFF));
}

void load_instrument(std::uint8_t channel, std::uint8_t op, const Instrument& instrument) {
    opl_write(static_cast<std::uint8_t>(0xA0 + channel), 0);
    opl_write(static_cast<std::uint8_t>(0xB0 + channel), 0);
    for (int j = 0; j < 8; ++j) opl_write(static_cast<std::uint8_t>(instrument_regs[j] + op), instrument.bytes[j]);
    opl_write(static_cast<std::uint8_t>(instrument_regs[8] + channel), instrument.bytes[8]);
}

// Returns true when the row asks for the next pattern.
bool play_row() {
    bool pattern_break = false;
    for (std::uint8_t ch = 0; ch < 4; ++ch) {
        const PatternCell& cell = music_patterns[music_pattern][music_row][ch];
        const std::uint8_t op = op_offsets[ch];
        if (cell.instrument != none) load_instrument(ch, op, song_instruments[cell.instrument]);
        substep_block[0][ch] = cell.block;
        substep_block[1][ch] = none;
        substep_block[2][ch] = none;
        if (cell.block != none) {
            substep_fnum[0][ch] = fnum_table[cell.note];
            if ((cell.effect & 0xF0) == arpeggio_high_nibble) {
                // The row plays the raised note, the note, the raised note.
                const std::uint16_t raised = fnum_table[cell.note + (cell.effect & 0x0F)];
                substep_block[1][ch] = cell.block;
                substep_block[2][ch] = cell.block;
                substep_fnum[0][ch] = raised;
                substep_fnum[1][ch] = fnum_table[cell.note];
                substep_fnum[2][ch] = raised;
            }
            frequency_write(ch, cell.block, substep_fnum[0][ch]);
        }
        if (cell.level != none) {
            opl_write(static_cast<std::uint8_t>(0x40 + op), cell.level);
            opl_write(static_cast<std::uint8_t>(0x43 + op), static_cast<std::uint8_t>(cell.level | 0x80));
        }
        if (cell.effect == effect_pattern_break) pattern_break = true;
    }
    music_row = static_cast<std::uint8_t>(music_row + 1);
    return pattern_break || music_row >= rows_per_pattern;
}

}  // namespace

void music_tick() {
    bool next_pattern = false;
    if (music_substep == 0) {
        next_pattern = play_row();
    } else {
        for (std::uint8_t ch = 0; ch < 4; ++ch) {
            const std::uint8_t block = substep_block[music_substep][ch];
            if (block != none) frequency_write(ch, block, substep_fnum[music_substep][ch]);
        }
    }
    if (next_pattern) {
        music_row = 0;
        music_order_pos = static_cast<std::uint8_t>(music_order_pos + 1);
        music_pattern = order_list[music_order_pos];
        if (music_pattern == order_list_end) {
            music_order_pos = 0;
            music_pattern = order_list[0];
        }
    }
    music_substep = static_cast<std::uint8_t>(music_substep + 1);
    if (music_substep == substeps_per_row) music_substep = 0;
}

}  // namespace intro
