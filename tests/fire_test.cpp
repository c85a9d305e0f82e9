#include "effects/fire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/random.h"
#include "effects/tunnel_maps.h"

namespace intro {
namespace {

constexpr std::uint32_t seed = 0x2468ACE1;

// The 96 values one step draws, in the order the fire takes them.
struct StepDraws {
    std::array<std::uint8_t, 48> fuel;  // rows 61, 62, 63, left to right
    std::array<std::uint8_t, 16> spark_value, spark_row, spark_column;
};

StepDraws draws_from(std::uint32_t state) {
    set_random_state(state);
    StepDraws d{};
    for (auto& v : d.fuel) v = static_cast<std::uint8_t>(random15() & 0xFF);
    for (int s = 0; s < 16; ++s) {
        d.spark_value[s] = static_cast<std::uint8_t>(random15() & 0xFF);
        d.spark_row[s] = static_cast<std::uint8_t>(random15() & 63);
        d.spark_column[s] = static_cast<std::uint8_t>(random15() & 15);
    }
    return d;
}

std::uint8_t both_nibbles(std::uint8_t v) { return static_cast<std::uint8_t>((v >> 4) * 17); }

// Expected buffer after one step, given what the spread left in rows 0..60.
std::array<std::uint8_t, 1024> with_fuel_and_sparks(std::array<std::uint8_t, 1024> work, const StepDraws& d) {
    for (int c = 0; c < 16; ++c) work[61 * 16 + c] = d.fuel[c];
    for (int i = 0; i < 32; ++i) work[62 * 16 + i] = d.fuel[16 + i] | 0x44;
    for (int s = 0; s < 16; ++s) work[d.spark_row[s] * 16 + d.spark_column[s]] = d.spark_value[s];
    for (auto& v : work) v = both_nibbles(v);
    return work;
}

void expect_buffer(const std::array<std::uint8_t, 1024>& expected) {
    for (int n = 0; n < 1024; ++n) ASSERT_EQ(fire_buffer[n], expected[n]) << "row " << n / 16 << " column " << n % 16;
}

TEST(FireStep, ColdBufferTakesFuelThenSparksFromNinetySixDraws) {
    const StepDraws d = draws_from(seed);
    const std::uint32_t after = random_state();

    std::fill(std::begin(fire_buffer), std::end(fire_buffer), 0);
    set_random_state(seed);
    fire_step();
    EXPECT_EQ(random_state(), after);
    expect_buffer(with_fuel_and_sparks({}, d));
}

TEST(FireStep, OneHotCellHeatsItsLineNeighboursAndTheTwoCellsAboveIt) {
    // Cells at column 0 and column 15 check the neighbours across the row ends.
    struct Case {
        int row, column;
    };
    for (const Case hot : {Case{30, 5}, Case{30, 0}, Case{30, 15}}) {
        SCOPED_TRACE(testing::Message() << "hot cell " << hot.row << "," << hot.column);
        const int p = hot.row * 16 + hot.column;
        std::fill(std::begin(fire_buffer), std::end(fire_buffer), 0);
        fire_buffer[p] = 0xFF;

        // 0xFF / 4 = 63 = 0x3F, quantised to 0x33.
        std::array<std::uint8_t, 1024> work{};
        for (const int n : {p + 1, p - 1, p - 16, p - 32}) work[n] = 0x3F;
        const StepDraws d = draws_from(seed);
        set_random_state(seed);
        fire_step();
        expect_buffer(with_fuel_and_sparks(work, d));
    }
}

TEST(FireStep, HotBufferKeepsNoAverageInTheFuelRowAndTakesTheFirstLeftNeighbourAsCold) {
    std::fill(std::begin(fire_buffer), std::end(fire_buffer), 0xFF);
    std::array<std::uint8_t, 1024> work{};
    std::fill(work.begin(), work.end(), 0xFF);
    // The first cell's left neighbour lies before the buffer: (0 + 3 * 0xFF) >> 2 = 0xBF.
    work[0] = 0xBF;
    const StepDraws d = draws_from(seed);
    set_random_state(seed);
    fire_step();
    expect_buffer(with_fuel_and_sparks(work, d));
}

TEST(FireStep, AveragesDropTheirLowerNibble) {
    struct Case {
        std::uint8_t right, below, two_below, expected;
    };
    // The cell at row 20, column 8; its left neighbour stays 0.
    for (const Case c : {Case{0x10, 0x10, 0x10, 0x00}, Case{0x20, 0x10, 0x10, 0x11}, Case{0x7F, 0x7F, 0x7F, 0x55},
                         Case{0xFF, 0xFF, 0xFE, 0xBB}}) {
        std::fill(std::begin(fire_buffer), std::end(fire_buffer), 0);
        const int n = 20 * 16 + 8;
        fire_buffer[n + 1] = c.right;
        fire_buffer[n + 16] = c.below;
        fire_buffer[n + 32] = c.two_below;
        const StepDraws d = draws_from(seed);
        set_random_state(seed);
        fire_step();
        bool sparked = false;
        for (int s = 0; s < 16; ++s) sparked |= d.spark_row[s] * 16 + d.spark_column[s] == n;
        ASSERT_FALSE(sparked) << "choose another seed";
        EXPECT_EQ(fire_buffer[n], c.expected) << std::hex << int(c.right) << " " << int(c.below) << " " << int(c.two_below);
    }
}

TEST(FireStep, EveryByteIsAColourInBothNibblesAndTheBottomStaysHot) {
    set_random_state(seed);
    for (int n = 0; n < 1024; ++n) fire_buffer[n] = static_cast<std::uint8_t>(random15());
    for (std::uint32_t step = 0; step < 20; ++step) {
        const StepDraws d = draws_from(seed + step);
        set_random_state(seed + step);
        fire_step();
        std::array<bool, 1024> sparked{};
        for (int s = 0; s < 16; ++s) sparked[d.spark_row[s] * 16 + d.spark_column[s]] = true;
        for (int n = 0; n < 1024; ++n) {
            ASSERT_EQ(fire_buffer[n] % 17, 0) << "step " << step << " byte " << n;
            if (n >= 62 * 16 && !sparked[n]) {
                ASSERT_GE(fire_buffer[n] >> 4, 4) << "step " << step << " byte " << n;
            }
        }
    }
}

}  // namespace
}  // namespace intro
