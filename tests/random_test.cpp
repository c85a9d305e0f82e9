// The show's one generator against values its definition fixes: from its
// starting state 1, state = state * 0x015A4E35 + 1 and the value the state's
// bits 16-30. Worked out apart from the program, by hand for the first and
// by a short script for the far ones.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/random.h"

namespace intro {
namespace {

TEST(Random, FromItsStartingStateTheSequenceIsFixed) {
    set_random_state(1);
    // 1 x 0x015A4E35 + 1 = 0x015A4E36: its bits 16-30 are 0x015A.
    const std::uint16_t first[] = {346, 130, 10982, 1090, 11656, 7117};
    for (const std::uint16_t value : first) EXPECT_EQ(random15(), value);
    EXPECT_EQ(random_state(), 0x9BCD84BBu);
}

TEST(Random, FarAlongTheSequenceEveryDrawCounts) {
    struct Step {
        int draw;  // the value of this draw from state 1
        std::uint16_t value;
        std::uint32_t state;
    };
    set_random_state(1);
    int drawn = 0;
    for (const Step& step : {Step{1000, 2873, 0x0B3963B9u}, Step{4096, 31347, 0xFA733001u},
                             Step{8192, 30950, 0x78E66001u}, Step{100000, 3022, 0x0BCEF9E1u}}) {
        std::uint16_t value = 0;
        while (drawn < step.draw) {
            value = random15();
            ++drawn;
        }
        EXPECT_EQ(value, step.value) << "draw " << step.draw;
        EXPECT_EQ(random_state(), step.state) << "draw " << step.draw;
    }
}

}  // namespace
}  // namespace intro
