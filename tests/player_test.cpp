// The pattern player, observed at the ports: each call's register writes are
// decoded from the address/data port traffic.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "data/song.h"
#include "fm_recorder.h"
#include "music/opl.h"
#include "music/player.h"
#include "platform/pc/machine.h"

namespace {

using namespace intro;

using intro::testing::RegisterWrite;
using Writes = std::vector<RegisterWrite>;

constexpr PatternCell empty{0xFF, 0xFF, 0xFF, 0xFF, 0x00};
PatternCell patterns[6][64][4];

PatternCell note(std::uint8_t block, std::uint8_t index, std::uint8_t effect = 0) {
    return {block, index, 0xFF, 0xFF, effect};
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& pattern : patterns)
            for (auto& row : pattern)
                for (auto& cell : row) cell = empty;
        host::reset_machine();
        opl_reset();
        music_order_pos = music_pattern = music_row = music_substep = 0;
        music_patterns = patterns;
        intro::testing::start_fm_recording();
    }
    void TearDown() override {
        intro::testing::stop_fm_recording();
        music_patterns = song_patterns;
    }
    // The port-level writes of the next call.
    static Writes call() {
        intro::testing::start_fm_recording();
        music_tick();
        return intro::testing::recorded_register_writes();
    }
};

// The frequency write as the chip takes it: 0xB0 + ch first, then 0xA0 + ch.
Writes frequency(std::uint8_t ch, std::uint8_t b0, std::uint8_t a0) {
    return {{static_cast<std::uint8_t>(0xB0 + ch), b0}, {static_cast<std::uint8_t>(0xA0 + ch), a0}};
}

TEST_F(PlayerTest, SongStartPlaysRowZeroThenOnlyArpeggiosUntilRowOne) {
    music_patterns = song_patterns;
    // Row 0 of pattern 0 after a reset: registers already 0 are not written again.
    // clang-format off
    const Writes row0 = {
        {0x20, 0xA0}, {0x23, 0xA0}, {0x60, 0xA7}, {0x63, 0x77}, {0xE0, 0x0D}, {0xE3, 0x0E}, {0xC0, 0x02},
        {0xB0, 0x29}, {0xA0, 0x57}, {0x43, 0x80},
        {0x21, 0xA8}, {0x24, 0x24}, {0x61, 0xFF}, {0x64, 0xFF}, {0xE1, 0x0D}, {0xE4, 0x0C}, {0xC1, 0x03},
        {0xB1, 0x2D}, {0xA1, 0x57}, {0x44, 0x80},
        {0x22, 0xA8}, {0x25, 0x24}, {0x62, 0xFF}, {0x65, 0xFF}, {0xE2, 0x0D}, {0xE5, 0x0C}, {0xC2, 0x03},
        {0xB2, 0x2D}, {0xA2, 0x98}, {0x45, 0x80},
        {0x28, 0xA8}, {0x2B, 0x24}, {0x68, 0xFF}, {0x6B, 0xFF}, {0xE8, 0x0D}, {0xEB, 0x0C}, {0xC3, 0x03},
        {0xB3, 0x2E}, {0xA3, 0x02}, {0x4B, 0x80},
    };
    // clang-format on
    EXPECT_EQ(call(), row0);
    // Channel 1's 0xA0 re-sends the values the registers hold: no port access.
    EXPECT_EQ(call(), Writes{});
    EXPECT_EQ(call(), Writes{});
    // Row 1: only channel 3 changes pitch, to C in block 3.
    EXPECT_EQ(call(), frequency(3, 0x2D, 0x57));
    EXPECT_EQ(music_row, 2);
    EXPECT_EQ(call(), Writes{});
    EXPECT_EQ(call(), Writes{});
}

TEST_F(PlayerTest, ArpeggioPlaysRaisedNoteNoteRaisedNote) {
    patterns[0][0][1] = note(0x10, 12, 0xA4);  // 0x157, raised to entry 16, 0x1B0
    EXPECT_EQ(call(), frequency(1, 0x31, 0xB0));
    EXPECT_EQ(call(), (Writes{{0xA1, 0x57}}));  // 0xB1 holds 0x31 already
    EXPECT_EQ(call(), (Writes{{0xA1, 0xB0}}));
    EXPECT_EQ(substep_fnum[1][1], 0x157);
}

TEST_F(PlayerTest, CallsBetweenRowsWriteOnlyChannelsWithAnArpeggio) {
    patterns[0][0][0] = note(0x08, 14);
    patterns[0][0][2] = note(0x08, 12, 0xA4);  // 0x157 and 0x1B0
    patterns[0][0][3] = note(0x08, 17, 0x40);
    call();
    EXPECT_EQ(call(), (Writes{{0xA2, 0x57}}));
    EXPECT_EQ(call(), (Writes{{0xA2, 0xB0}}));
}

TEST_F(PlayerTest, ArpeggioZeroWritesTheSameFrequencyInAllThreeCalls) {
    patterns[0][0][1] = note(0x0C, 23, 0xA0);  // 0x287
    EXPECT_EQ(call(), frequency(1, 0x2E, 0x87));
    for (int step = 1; step < 3; ++step) {
        EXPECT_EQ(substep_block[step][1], 0x0C);
        EXPECT_EQ(substep_fnum[step][1], 0x287);
        EXPECT_EQ(call(), Writes{});
    }
}

TEST_F(PlayerTest, ArpeggioWithoutNoteWritesNothingAndKeepsTheFrequency) {
    patterns[0][0][1] = note(0x0C, 19);
    patterns[0][1][1] = {0xFF, 0xFF, 0xFF, 0xFF, 0xA7};
    for (int i = 0; i < 3; ++i) call();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(call(), Writes{});
    EXPECT_EQ(reg_shadow[0xB1], 0x2E);
    EXPECT_EQ(reg_shadow[0xA1], 0x02);
}

TEST_F(PlayerTest, InstrumentWithoutNoteKeysOffAndLoadsIt) {
    patterns[0][0][3] = note(0x10, 20);
    patterns[0][3][3] = {0xFF, 0xFF, 0xFF, 2, 0x00};
    for (int i = 0; i < 9; ++i) call();
    EXPECT_EQ(reg_shadow[0xB3], 0x32);
    const Writes load = {{0xA3, 0x00}, {0xB3, 0x00}, {0x28, 0x80}, {0x2B, 0xC1}, {0x68, 0xD7}, {0x6B, 0xE1},
                         {0x88, 0xD5}, {0x8B, 0xC1}, {0xE8, 0x54}, {0xEB, 0xB0}, {0xC3, 0x04}};
    EXPECT_EQ(call(), load);
    // No note follows: the channel stays keyed off.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(call(), Writes{});
}

TEST_F(PlayerTest, LevelWithoutNoteWritesBothLevelRegisters) {
    patterns[0][0][3] = {0xFF, 0xFF, 0x15, 0xFF, 0x00};
    EXPECT_EQ(call(), (Writes{{0x48, 0x15}, {0x4B, 0x95}}));
}

TEST_F(PlayerTest, FNumberAboveTenBitsIsHalvedOneBlockHigher) {
    // 0xAC on note 19 in block 2 asks for entry 31, 0x404: played as 0x202 in block 3.
    patterns[0][0][1] = note(0x08, 19, 0xAC);
    EXPECT_EQ(call(), frequency(1, 0x2E, 0x02));
    // Entry 19, 0x202 in block 2: the same low byte, so only the block changes.
    EXPECT_EQ(call(), (Writes{{0xB1, 0x2A}}));
    EXPECT_EQ(call(), (Writes{{0xB1, 0x2E}}));
}

TEST_F(PlayerTest, PatternBreakStartsTheNextOrderEntryOnce) {
    // Two channels break on row 10; the row's other channels still play.
    patterns[0][10][0] = {0xFF, 0xFF, 0xFF, 0xFF, 0x30};
    patterns[0][10][1] = note(0x04, 22);
    patterns[0][10][2] = {0xFF, 0xFF, 0xFF, 0xFF, 0x30};
    patterns[1][0][0] = note(0x10, 14);
    patterns[2][0][0] = note(0x04, 14);
    for (int i = 0; i < 30; ++i) call();
    EXPECT_EQ(call(), frequency(1, 0x26, 0x63));
    EXPECT_EQ(music_order_pos, 1);
    EXPECT_EQ(music_pattern, 1);
    EXPECT_EQ(music_row, 0);
    call();
    call();
    EXPECT_EQ(call(), frequency(0, 0x31, 0x81));
    EXPECT_EQ(music_row, 1);
}

TEST_F(PlayerTest, AfterTheLastPatternTheSongStartsAgain) {
    patterns[0][0][2] = note(0x04, 12);
    patterns[5][63][2] = note(0x0C, 20);
    music_order_pos = 5;
    music_pattern = 5;
    music_row = 63;
    EXPECT_EQ(call(), frequency(2, 0x2E, 0x20));
    EXPECT_EQ(music_order_pos, 0);
    EXPECT_EQ(music_pattern, 0);
    EXPECT_EQ(music_row, 0);
    call();
    call();
    EXPECT_EQ(call(), frequency(2, 0x25, 0x57));
}

TEST_F(PlayerTest, ANewNoteChangesPitchWithoutKeyingAgain) {
    patterns[0][0][0] = note(0x08, 12);
    patterns[0][1][0] = note(0x08, 14);  // 0x181: same 0xB0 value
    call();
    call();
    call();
    EXPECT_EQ(call(), (Writes{{0xA0, 0x81}}));
}

}  // namespace
