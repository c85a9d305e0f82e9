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
    for (std::size_t s = 0; s < 16; ++s) {
        d.spark_value[s] = static_cast<std::uint8_t>(random15() & 0xFF);
        d.spark_row[s] = static_cast<std::uint8_t>(random15() & 63);
        d.spark_column[s] = static_cast<std::uint8_t>(random15() & 15);
    }
    return d;
}

std::uint8_t both_nibbles(std::uint8_t v) { return static_cast<std::uint8_t>((v >> 4) * 17); }

// The cell the last spark to land there left, or -1 if none did.
int last_spark_value(const StepDraws& d, int n) {
    int value = -1;
    for (std::size_t s = 0; s < 16; ++s)
        if (d.spark_row[s] * 16 + d.spark_column[s] == n) value = d.spark_value[s];
    return value;
}

// Every cell of rows 0-60 that no spark hit holds `expected(n)`; every cell a
// spark hit holds that spark's value, both nibbles its upper one.
template <typename Expected>
void expect_spread(const StepDraws& d, Expected expected) {
    for (int n = 0; n < 61 * 16; ++n) {
        const int spark = last_spark_value(d, n);
        const std::uint8_t want = spark >= 0 ? both_nibbles(static_cast<std::uint8_t>(spark)) : expected(n);
        ASSERT_EQ(fire_buffer[n], want) << "row " << n / 16 << " column " << n % 16;
    }
}

TEST(FireStep, ColdBufferTakesFuelThenSparksFromNinetySixDraws) {
    const StepDraws d = draws_from(seed);
    const std::uint32_t after = random_state();

    std::fill(std::begin(fire_buffer), std::end(fire_buffer), 0);
    set_random_state(seed);
    fire_step();
    EXPECT_EQ(random_state(), after);
    expect_spread(d, [](int) { return std::uint8_t{0}; });

    // The fuel rows, where no spark landed: row 61 the first 16 draws, left to
    // right; rows 62 and 63 the next 32 with 0x44 ORed in.
    struct Fuel {
        int n;
        std::uint8_t value;
    };
    int checked = 0;
    for (const Fuel f : {Fuel{61 * 16, d.fuel[0]}, Fuel{61 * 16 + 15, d.fuel[15]},
                         Fuel{62 * 16, static_cast<std::uint8_t>(d.fuel[16] | 0x44)},
                         Fuel{63 * 16 + 15, static_cast<std::uint8_t>(d.fuel[47] | 0x44)}}) {
        if (last_spark_value(d, f.n) >= 0) continue;
        EXPECT_EQ(fire_buffer[f.n], both_nibbles(f.value)) << "cell " << f.n;
        ++checked;
    }
    EXPECT_GE(checked, 3) << "choose another seed";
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
        const StepDraws d = draws_from(seed);
        set_random_state(seed);
        fire_step();
        // 0xFF / 4 = 0x3F, cooled to 0x33; the hot cell itself has cold neighbours.
        expect_spread(d, [p](int n) -> std::uint8_t {
            return n == p + 1 || n == p - 1 || n == p - 16 || n == p - 32 ? 0x33 : 0x00;
        });
    }
}

TEST(FireStep, HotBufferTakesTheFirstCellsLeftNeighbourAsCold) {
    std::fill(std::begin(fire_buffer), std::end(fire_buffer), 0xFF);
    const StepDraws d = draws_from(seed);
    set_random_state(seed);
    fire_step();
    // The first cell's left neighbour lies before the buffer: (0 + 3 * 0xFF) >> 2 = 0xBF.
    expect_spread(d, [](int n) -> std::uint8_t { return n == 0 ? 0xBB : 0xFF; });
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
        for (std::size_t s = 0; s < 16; ++s) sparked |= d.spark_row[s] * 16 + d.spark_column[s] == n;
        ASSERT_FALSE(sparked) << "choose another seed";
        EXPECT_EQ(fire_buffer[n], c.expected)
            << std::hex << int(c.right) << " " << int(c.below) << " " << int(c.two_below);
    }
}

TEST(FireStep, EveryByteIsAColourInBothNibblesAndTheBottomStaysHot) {
    set_random_state(seed);
    for (std::uint8_t& byte : fire_buffer) byte = static_cast<std::uint8_t>(random15());
    for (std::uint32_t step = 0; step < 20; ++step) {
        const StepDraws d = draws_from(seed + step);
        set_random_state(seed + step);
        fire_step();
        std::array<bool, 1024> sparked{};
        for (std::size_t s = 0; s < 16; ++s) sparked[d.spark_row[s] * 16u + d.spark_column[s]] = true;
        for (std::size_t n = 0; n < 1024; ++n) {
            ASSERT_EQ(fire_buffer[n] % 17, 0) << "step " << step << " byte " << n;
            if (n >= 62 * 16 && !sparked[n]) {
                ASSERT_GE(fire_buffer[n] >> 4, 4) << "step " << step << " byte " << n;
            }
        }
    }
}

}  // namespace
}  // namespace intro
