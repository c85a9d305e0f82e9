// The register captures as their formats define them: a DOSBox Raw OPL v2.0
// file read back as a player reads it puts every write at its own
// millisecond, however long the silences between.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/audio/capture_files.h"
#include "platform/pc/timebase.h"

namespace {

using namespace intro::host;

struct PlayedWrite {
    std::uint64_t ms;
    std::uint8_t reg, value;
    bool operator==(const PlayedWrite&) const = default;
};

std::uint32_t read32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

// The format: "DBRAWOPL", version 2.0, the number of pairs, the length in
// ms, hardware, format and compression bytes, the short and long delay codes,
// the code map; then pairs of (code, value). The short delay waits value + 1
// ms, the long one (value + 1) x 256 ms.
std::vector<PlayedWrite> play_dro(const std::vector<std::uint8_t>& file, std::uint64_t& length_ms) {
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "DBRAWOPL");
    EXPECT_EQ(read32(file, 8), 2u);  // major 2, minor 0
    const std::uint32_t pairs = read32(file, 12);
    length_ms = read32(file, 16);
    const std::uint8_t short_delay = file[23], long_delay = file[24], codes = file[25];
    const std::size_t first_pair = 26u + codes;
    EXPECT_EQ(file.size(), first_pair + 2u * pairs);
    std::vector<PlayedWrite> played;
    std::uint64_t now_ms = 0;
    for (std::size_t at = first_pair; at + 1 < file.size(); at += 2) {
        const std::uint8_t code = file[at], value = file[at + 1];
        if (code == short_delay) now_ms += value + 1u;
        else if (code == long_delay) now_ms += (value + 1u) * 256u;
        else played.push_back({now_ms, file[26u + code], value});
    }
    return played;
}

std::uint64_t clock_at_ms(std::uint64_t ms) { return ns_to_timer_clocks(ms * 1'000'000, Rounding::nearest); }

TEST(DroCapture, EveryWriteAtItsOwnMillisecondAcrossShortAndLongSilences) {
    // Gaps below, at and above one long delay, and above the longest one
    // (256 x 256 ms), which takes two.
    const std::vector<std::uint64_t> at_ms = {5, 6, 261, 517, 774, 1774, 1774 + 65536, 1774 + 65536 + 65537 + 300};
    std::vector<CapturedWrite> writes;
    std::vector<PlayedWrite> expected;
    for (std::size_t i = 0; i < at_ms.size(); ++i) {
        const auto reg = static_cast<std::uint8_t>(i % 2 ? 0xA0 : 0xB0);
        const auto value = static_cast<std::uint8_t>(0x10 + i);
        writes.push_back({clock_at_ms(at_ms[i]), reg, value});
        expected.push_back({at_ms[i] - at_ms.front(), reg, value});
    }
    std::uint64_t length_ms = 0;
    EXPECT_EQ(play_dro(dro_capture(writes), length_ms), expected);
    EXPECT_EQ(length_ms, at_ms.back() - at_ms.front());
}

TEST(DroCapture, RegistersTheChipLacksAreLeftOut) {
    // 0x06 and 0xA9 are no YM3812 registers; 0x01 and 0xBD are.
    const std::vector<CapturedWrite> writes = {{clock_at_ms(0), 0x01, 0x20},
                                               {clock_at_ms(1), 0x06, 0x11},
                                               {clock_at_ms(2), 0xA9, 0x22},
                                               {clock_at_ms(3), 0xBD, 0xC0}};
    std::uint64_t length_ms = 0;
    EXPECT_EQ(play_dro(dro_capture(writes), length_ms), (std::vector<PlayedWrite>{{0, 0x01, 0x20}, {3, 0xBD, 0xC0}}));
}

}  // namespace
