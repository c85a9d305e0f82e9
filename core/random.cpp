#include "core/random.h"

namespace intro {

namespace {
std::uint32_t generator_state = 1;
}

std::uint16_t random15() {
    generator_state = generator_state * 0x015A4E35u + 1u;
    return static_cast<std::uint16_t>((generator_state >> 16) & 0x7FFF);
}

std::uint32_t random_state() { return generator_state; }
void set_random_state(std::uint32_t state) { generator_state = state; }

}  // namespace intro
