// The one pseudo-random generator of the show.
#pragma once
#include <cstdint>

namespace intro {

// Linear congruential generator: a 32-bit state that starts at 1 and is never
// reseeded; each call sets state = state * 0x015A4E35 + 1 and returns
// (state >> 16) & 0x7FFF. Every random picture depends on the exact sequence.
std::uint16_t random15();

// Host conveniences for tests and tools: read or restore the generator state.
std::uint32_t random_state();
void set_random_state(std::uint32_t state);

}  // namespace intro
