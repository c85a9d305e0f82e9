// What the show's own generator draws from a given state, as a measure of how
// many values an operation took and which: the operation's draws are the
// generator's next values, whatever they are (the generator itself is held
// to its definition in random_test.cpp). Each leaves the generator where it
// found it.
#pragma once
#include <cstdint>
#include <vector>

#include "core/random.h"

namespace intro::testing {

// The next `count` values from `state`.
inline std::vector<std::uint16_t> draws_from(std::uint32_t state, int count) {
    const std::uint32_t kept = random_state();
    set_random_state(state);
    std::vector<std::uint16_t> values(static_cast<std::size_t>(count));
    for (std::uint16_t& value : values) value = random15();
    set_random_state(kept);
    return values;
}

// The state after `count` more values from `state`.
inline std::uint32_t state_after(std::uint32_t state, int count) {
    const std::uint32_t kept = random_state();
    set_random_state(state);
    for (int i = 0; i < count; ++i) random15();
    const std::uint32_t after = random_state();
    set_random_state(kept);
    return after;
}

}  // namespace intro::testing
