// The stored song against the rules the player and the show rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "data/song.h"

namespace {

using namespace intro;

struct Cell5 {
    std::uint8_t b[5];
};
Cell5 bytes(const PatternCell& c) { return {{c.block, c.note, c.level, c.instrument, c.effect}}; }
bool same(const PatternCell& a, const PatternCell& b) {
    return a.block == b.block && a.note == b.note && a.level == b.level && a.instrument == b.instrument &&
           a.effect == b.effect;
}

TEST(SongTest, OrderListPlaysSixPatternsThenReturns) {
    const std::uint8_t expected[7] = {0, 1, 2, 3, 4, 5, 99};
    EXPECT_TRUE(std::equal(order_list, order_list + 7, expected));
}

TEST(SongTest, FNumberTableDoublesEveryOctave) {
    for (int n = 12; n + 12 < 48; ++n) EXPECT_EQ(fnum_table[n + 12], 2 * fnum_table[n]) << "entry " << n;
    for (int n = 0; n < 12; ++n) EXPECT_LE(std::abs(2 * fnum_table[n] - fnum_table[n + 12]), 1) << "entry " << n;
}

TEST(SongTest, TellingRowsHoldTheirBytes) {
    struct Row {
        int pattern, row;
        std::uint8_t cells[4][5];
    };
    // clang-format off
    const Row rows[] = {
        {0, 0, {{0x08, 0x0C, 0x00, 0x00, 0x10}, {0x0C, 0x0C, 0x00, 0x01, 0xA0},
                {0x0C, 0x0F, 0x00, 0x01, 0x00}, {0x0C, 0x13, 0x00, 0x01, 0x00}}},
        {0, 1, {{0xFF, 0xFF, 0xFF, 0xFF, 0x40}, {0x0C, 0x0C, 0xFF, 0xFF, 0xA0},
                {0xFF, 0xFF, 0xFF, 0xFF, 0x00}, {0x0C, 0x0C, 0xFF, 0xFF, 0x00}}},
        {1, 0, {{0x04, 0x14, 0xFF, 0xFF, 0x00}, {0x08, 0x14, 0xFF, 0xFF, 0xA0},
                {0x0C, 0x14, 0xFF, 0xFF, 0x00}, {0x10, 0x0C, 0xFF, 0xFF, 0x00}}},
    };
    // clang-format on
    for (const Row& r : rows)
        for (int ch = 0; ch < 4; ++ch) {
            const Cell5 got = bytes(song_patterns[r.pattern][r.row][ch]);
            EXPECT_TRUE(std::equal(got.b, got.b + 5, r.cells[ch]))
                << "pattern " << r.pattern << " row " << r.row << " channel " << ch;
        }
    for (int p : {1, 3, 5})
        for (int row = 56; row < 64; ++row) {
            const Cell5 got = bytes(song_patterns[p][row][1]);
            const std::uint8_t expected[5] = {0x08, 0x13, 0xFF, 0xFF, 0xAC};
            EXPECT_TRUE(std::equal(got.b, got.b + 5, expected)) << "pattern " << p << " row " << row;
        }
}

TEST(SongTest, CellsUseOnlyTheListedNotesBlocksAndEffects) {
    const std::set<int> notes = {12, 14, 15, 17, 19, 20, 22, 23};
    const std::set<int> blocks = {0x04, 0x08, 0x0C, 0x10};
    const std::set<int> arpeggios = {0xA0, 0xA4, 0xA7, 0xAC};
    const std::set<int> inert = {0x00, 0x10, 0x40, 0x70, 0x80};
    std::set<int> effects_seen, arpeggios_seen;
    for (int p = 0; p < 6; ++p)
        for (int row = 0; row < 64; ++row)
            for (int ch = 0; ch < 4; ++ch) {
                const PatternCell& c = song_patterns[p][row][ch];
                const std::string where =
                    "pattern " + std::to_string(p) + " row " + std::to_string(row) + " channel " + std::to_string(ch);
                if (c.block == 0xFF) {
                    EXPECT_EQ(c.note, 0xFF) << where;
                } else {
                    EXPECT_TRUE(blocks.count(c.block)) << where;
                    EXPECT_TRUE(notes.count(c.note)) << where;
                }
                const bool named = c.level != 0xFF || c.instrument != 0xFF;
                EXPECT_EQ(named, p == 0 && row == 0) << where;
                if (p == 0 && row == 0) {
                    EXPECT_EQ(c.level, 0) << where;
                    EXPECT_EQ(c.instrument, ch == 0 ? 0 : 1) << where;
                }
                effects_seen.insert(c.effect);
                if ((c.effect & 0xF0) == 0xA0) {
                    EXPECT_EQ(ch, 1) << where << ": only channel 1 carries arpeggios";
                    arpeggios_seen.insert(c.effect);
                    if (c.block != 0xFF) {
                        EXPECT_LT(c.note + (c.effect & 0x0F), 48) << where;
                    }
                } else {
                    EXPECT_TRUE(inert.count(c.effect)) << where << " effect " << int{c.effect};
                }
            }
    EXPECT_EQ(arpeggios_seen, arpeggios);
    std::set<int> all = inert;
    all.insert(arpeggios.begin(), arpeggios.end());
    EXPECT_EQ(effects_seen, all);
}

TEST(SongTest, PatternsOfAPassShareAllButTheLead) {
    for (int first : {0, 1}) {
        for (int other : {first + 2, first + 4}) {
            for (int row = 0; row < 64; ++row)
                for (int ch : {0, 1, 3}) {
                    PatternCell a = song_patterns[first][row][ch];
                    if (first == 0 && row == 0) a.level = a.instrument = 0xFF;  // only the start loads them
                    EXPECT_TRUE(same(a, song_patterns[other][row][ch]))
                        << "patterns " << first << " and " << other << " row " << row << " channel " << ch;
                }
        }
        for (int a = first; a < 6; a += 2)
            for (int b = a + 2; b < 6; b += 2) {
                bool differ = false;
                for (int row = 0; row < 64; ++row) differ |= !same(song_patterns[a][row][2], song_patterns[b][row][2]);
                EXPECT_TRUE(differ) << "patterns " << a << " and " << b << " have the same channel 2";
            }
    }
}

// A piece, not a test tone: every pattern moves on every channel, and the
// bass keeps a pulse through every bar.
TEST(SongTest, EveryChannelMovesAndTheBassKeepsTime) {
    for (int p = 0; p < 6; ++p)
        for (int ch = 0; ch < 4; ++ch) {
            std::set<int> pitches;
            for (int row = 0; row < 64; ++row) {
                const PatternCell& c = song_patterns[p][row][ch];
                if (c.block != 0xFF) pitches.insert(c.block * 64 + c.note);
            }
            EXPECT_GE(pitches.size(), 3u) << "pattern " << p << " channel " << ch;
        }
    for (int p = 0; p < 6; ++p)
        for (int bar = 0; bar < 4; ++bar) {
            int bass_notes = 0;
            for (int row = bar * 16; row < bar * 16 + 16; ++row) bass_notes += song_patterns[p][row][0].block != 0xFF;
            EXPECT_GE(bass_notes, 4) << "pattern " << p << " bar " << bar;
        }
}

}  // namespace
