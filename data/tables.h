// Hand-entered constant tables of the effects and the writer.
#pragma once
#include <cstdint>

namespace intro {

// One period of a sine in 1/256 turns, peak +126, trough -127: a positive
// lobe of 130 entries and a negative one of 126. Cosine of a is entry a + 64.
extern const std::int8_t sine_table[256];
// 32 glyphs of 3 rows x 4 cells in cell layout; byte 12 * g + 4 * r + j.
extern const std::uint8_t glyph_table[32 * 12];
// The texture dissolve's colour substitution, indexed by a texel's low nibble.
extern const std::uint8_t dissolve_remap[16];

}  // namespace intro
