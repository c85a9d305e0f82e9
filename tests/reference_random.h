// An independent copy of the show's generator for tests: expected random
// values, and how many draws lie between two generator states.
#pragma once
#include <cstdint>

namespace intro::reference {

struct Generator {
    std::uint32_t state;
    std::uint16_t next() {
        state = state * 0x015A4E35u + 1u;
        return static_cast<std::uint16_t>((state >> 16) & 0x7FFF);
    }
};

// The state after `draws` further values.
inline std::uint32_t advanced(std::uint32_t state, int draws) {
    Generator g{state};
    for (int i = 0; i < draws; ++i) g.next();
    return g.state;
}

}  // namespace intro::reference
