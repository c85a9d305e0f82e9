#include "effects/tunnel_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/random.h"
#include "data/tables.h"
#include "random_draws.h"

namespace intro {
namespace {

int depth_of(std::uint16_t entry) { return entry >> 6; }
int angle_of(std::uint16_t entry) { return entry & 63; }
std::uint16_t map_at(int row, int column) { return tunnel_map[row * 80 + column]; }

TEST(SineTable, MatchesItsConstruction) {
    auto exact = [](int k) { return 127.0 * std::sin(2.0 * std::numbers::pi * k / 256.0); };
    auto q = [&](int k) { return std::min(126, static_cast<int>(exact(k))); };
    auto r = [&](int k) { return static_cast<int>(std::ceil(exact(k))); };
    int expected[256];
    int n = 0;
    for (int k = 0; k <= 64; ++k) expected[n++] = q(k);
    for (int k = 64; k >= 0; --k) expected[n++] = q(k);
    for (int k = 1; k <= 63; ++k) expected[n++] = -r(k);
    for (int k = 63; k >= 1; --k) expected[n++] = -r(k);
    ASSERT_EQ(n, 256);
    for (int a = 0; a < 256; ++a) EXPECT_EQ(sine_table[a], expected[a]) << "entry " << a;
}

TEST(SineTable, LobesPeakAndTrough) {
    EXPECT_EQ(sine_table[0], 0);
    EXPECT_EQ(sine_table[129], 0);
    for (int a = 59; a <= 70; ++a) EXPECT_EQ(sine_table[a], 126) << a;
    for (int a = 188; a <= 197; ++a) EXPECT_EQ(sine_table[a], -127) << a;
    for (int a = 1; a < 129; ++a) EXPECT_GT(sine_table[a], 0) << a;
    for (int a = 130; a < 256; ++a) EXPECT_LT(sine_table[a], 0) << a;
}

class TunnelMap : public ::testing::Test {
protected:
    void SetUp() override { build_tunnel_map(); }
};

TEST_F(TunnelMap, EveryEntryIsARealTexel) {
    for (int n = 0; n < 4000; ++n) {
        EXPECT_NE(tunnel_map[n], 6666) << n;
        EXPECT_LE(depth_of(tunnel_map[n]), 35) << n;
    }
    EXPECT_EQ(tunnel_map[0], 0);
}

TEST_F(TunnelMap, CentreIsDeepestAndCornersShallow) {
    EXPECT_EQ(depth_of(map_at(25, 40)), 35);
    EXPECT_EQ(depth_of(map_at(24, 39)), 34);
    EXPECT_EQ(depth_of(map_at(24, 40)), 34);
    EXPECT_EQ(depth_of(map_at(25, 39)), 34);
    EXPECT_EQ(depth_of(map_at(0, 79)), 2);
    EXPECT_EQ(depth_of(map_at(49, 0)), 2);
    EXPECT_EQ(depth_of(map_at(49, 79)), 2);
}

TEST_F(TunnelMap, AnglesRunRoundTheCentre) {
    struct Case {
        int row, column, angle;
    };
    const Case cases[] = {
        {26, 40, 63},  // just below: angle 0 and 63 meet, 63 written last
        {25, 79, 16},  // right
        {0, 40, 32},   // up
        {25, 0, 48},   // left
    };
    for (const Case& c : cases) EXPECT_EQ(angle_of(map_at(c.row, c.column)), c.angle) << c.row << "," << c.column;
}

// A synthetic map holding every ring 0..63 with a known angle.
void fill_rings(int angle) {
    for (int n = 0; n < 4000; ++n) tunnel_map[n] = static_cast<std::uint16_t>((n % 64) * 64 + angle);
}

TEST(TwistMap, TurnsEachRingByItsOwnShift) {
    struct Case {
        std::uint16_t amount;
        int ring, angle, turned;
    };
    const Case cases[] = {
        {0, 0, 5, 5},        // amount 0 turns nothing
        {0, 35, 63, 63},     // at any ring
        {1, 0, 5, 15},       // the rim turns by 10 x amount
        {1, 35, 63, 0},      // (5 x 1) >> 2 = 1, wrapping
        {1, 40, 7, 7},       // ring 40 stays
        {0xFF, 0, 5, 59},    // 0xFF is -1: the rim turns by -10
        {0xFF, 1, 20, 10},   // -39 >> 2 is -10, not -9
        {0xFF, 35, 10, 8},   // -5 >> 2 is -2
        {0x1FF, 35, 10, 8},  // only the low byte counts
        {0x80, 63, 0, 32},   // (-23 x -128) >> 2 = 736, half a turn past 11 turns
        {0x80, 0, 0, 0},     // -1280 is 20 whole turns
        {3, 63, 30, 12},     // -69 >> 2 is -18
    };
    for (const Case& c : cases) {
        fill_rings(c.angle);
        twist_map(c.amount);
        const std::uint16_t e = twisted_map[c.ring];
        EXPECT_EQ(depth_of(e), c.ring) << "amount " << c.amount << " ring " << c.ring;
        EXPECT_EQ(angle_of(e), c.turned) << "amount " << c.amount << " ring " << c.ring;
    }
}

TEST(TwistMap, ZeroCopiesTheMap) {
    build_tunnel_map();
    twist_map(0);
    for (int n = 0; n < 4000; ++n) EXPECT_EQ(twisted_map[n], tunnel_map[n]) << n;
}

TEST(PrepareMapVariant, NarrowsRowsToSixteenTexels) {
    struct Case {
        std::uint16_t entry, narrowed;
    };
    const Case cases[] = {
        {35 * 64 + 21, 35 * 16 + 5},
        {0, 0},
        {63 * 64 + 63, 63 * 16 + 15},
        {1023 * 64 + 16, 63 * 16 + 0},  // the row field keeps six bits
    };
    for (const Case& c : cases) {
        for (std::uint16_t& e : tunnel_map) e = c.entry;
        prepare_map_variant();
        EXPECT_EQ(tunnel_map[0], c.narrowed);
        EXPECT_EQ(tunnel_map[3999], c.narrowed);
    }
}

TEST(PrepareMapVariant, FireTextureColumnsAndRows) {
    set_random_state(12345);
    const std::vector<std::uint16_t> drawn = testing::draws_from(12345, 1024);
    prepare_map_variant();
    EXPECT_EQ(random_state(), testing::state_after(12345, 1024));

    for (int i = 0; i < 1024; ++i) {
        auto value = static_cast<std::uint8_t>(drawn[static_cast<std::size_t>(i)] & 0xFF);
        if (i % 16 == 0) {
            EXPECT_EQ(fire_buffer[i], 0xFF) << i;
        } else if (i % 16 == 7) {
            EXPECT_EQ(fire_buffer[i], i > 768 ? 0x44 : 0x00) << i;
        } else {
            if (i > 768) value |= 0x44;
            EXPECT_EQ(fire_buffer[i], value) << i;
        }
        if (i >= 768) {
            EXPECT_EQ(fire_buffer[i] & 0x44, 0x44) << i;
        }
    }
    EXPECT_EQ(fire_buffer[775], 0x44);
}

}  // namespace
}  // namespace intro
