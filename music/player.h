// The four-channel pattern player, run from the timer interrupt.
#pragma once
#include <cstdint>

namespace intro {

struct PatternCell;

// The patterns the player reads: song_patterns, or a test's own.
extern const PatternCell (*music_patterns)[64][4];

extern std::uint8_t music_order_pos;
extern std::uint8_t music_pattern;
extern std::uint8_t music_row;      // next row to play, 0-63
extern std::uint8_t music_substep;  // which of a row's three calls comes next
// Per sub-step and channel: the block byte to write, or 0xFF for nothing.
extern std::uint8_t substep_block[3][4];
extern std::uint16_t substep_fnum[3][4];

// One player call: every third plays a row, the two between re-send
// arpeggio frequencies.
void music_tick();

}  // namespace intro
