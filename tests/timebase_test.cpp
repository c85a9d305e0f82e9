// The conversions between the PC's clocks and the outputs' units, against
// values that the clocks' rates fix.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/host/show_clock.h"
#include "platform/pc/timebase.h"
#include "platform/pc/vga_text.h"

namespace {

using namespace intro::host;

TEST(TimebaseTest, TickLengthIsExactSoDeadlinesNeverDrift) {
    // 16384 / (105/88 MHz) = 13,731,352.38 ns; 11512 ticks, the whole show, in one product.
    EXPECT_EQ(ticks_to_ns(1, 16384, Rounding::down), 13'731'352u);
    EXPECT_EQ(ticks_to_ns(1, 16384, Rounding::up), 13'731'353u);
    EXPECT_EQ(ticks_to_ns(11512, 16384, Rounding::down), 158'075'328'609u);
    EXPECT_EQ(ticks_to_ns(1, 65536, Rounding::down), 54'925'409u);
    // A clock left running: an hour at the show's rate, a day at the standard one.
    EXPECT_EQ(ticks_to_ns(262'177, 16384, Rounding::down), 3'600'044'773'180u);
    EXPECT_EQ(ticks_to_ns(1'573'040, 65536, Rounding::down), 86'399'866'197'333u);
    EXPECT_EQ(timer_clocks_to_ns(16384, Rounding::down), ticks_to_ns(1, 16384, Rounding::down));
}

TEST(TimebaseTest, NanosecondsBackToClocksNameTheClockThatTimeFallsIn) {
    // Clock 1 starts at 838.095 ns (88/105 us).
    EXPECT_EQ(ns_to_timer_clocks(838, Rounding::down), 0u);
    EXPECT_EQ(ns_to_timer_clocks(839, Rounding::down), 1u);
    EXPECT_EQ(ns_to_timer_clocks(838, Rounding::up), 1u);
    for (const std::uint64_t tick : {0u, 1u, 6910u, 11512u}) {
        EXPECT_EQ(show_tick_at_ns(show_time_ns(tick)), tick);
        EXPECT_EQ(show_tick_at_ns(show_time_ns(tick + 1) - 1), tick);
    }
}

TEST(TimebaseTest, MillisecondsRoundToTheNearest) {
    // 1193182 clocks are 1000.0002 ms; 596 clocks 0.4995 ms, 597 clocks 0.5003 ms.
    EXPECT_EQ(timer_clocks_to_ms(1'193'182, Rounding::nearest), 1000u);
    EXPECT_EQ(timer_clocks_to_ms(596, Rounding::nearest), 0u);
    EXPECT_EQ(timer_clocks_to_ms(597, Rounding::nearest), 1u);
}

TEST(TimebaseTest, ChipSamplesAreTwentyFourClocks) {
    struct Case {
        std::uint64_t clock, down, up;
    };
    // A show tick is 682 2/3 samples: tick 1 starts inside sample 682, tick 3 on sample 2048.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{23, 0, 1}, Case{24, 1, 1}, Case{16384, 682, 683},
                          Case{3 * 16384, 2048, 2048}}) {
        EXPECT_EQ(chip_sample_at(c.clock, Rounding::down), c.down) << c.clock;
        EXPECT_EQ(chip_sample_at(c.clock, Rounding::up), c.up) << c.clock;
    }
    // 105,000,000 / (88 x 24) = 49715.909 samples a second.
    EXPECT_EQ(chip_sample_rate_hz.numerator * 1000 / chip_sample_rate_hz.denominator, 49'715'909u);
}

TEST(TimebaseTest, SeriesOfFramesAndSamplesMeetTheTicks) {
    // The show's 11512 ticks last 158.0753 s: 9485 frames at 60 a second
    // start before its end, and one tick's sound at 48 kHz is 659.1 samples.
    EXPECT_EQ(convert_events(show_tick, 11512, length_at_rate(60), Rounding::up), 9485u);
    EXPECT_EQ(convert_events(show_tick, 11512, length_at_rate(60), Rounding::down), 9484u);
    EXPECT_EQ(convert_events(show_tick, 1, length_at_rate(48000), Rounding::nearest), 659u);
    EXPECT_EQ(convert_events(length_at_rate(60), 60, length_at_rate(48000), Rounding::down), 48000u);
    EXPECT_EQ(convert_events(show_tick, 1234, show_tick, Rounding::up), 1234u);
    // A rate given as a fraction: 30000/1001 frames a second, 1001 ms for 30 frames.
    EXPECT_EQ(
        timer_clocks_to_ms(events_to_timer_clocks(length_at_rate(30000, 1001), 30, Rounding::down), Rounding::nearest),
        1001u);
    // The tick as a container's time base: 22528/1640625 s once reduced (a gcd of 64).
    const Fraction tick_s = event_seconds(show_tick);
    EXPECT_EQ(tick_s.numerator, 22528u * 64);
    EXPECT_EQ(tick_s.denominator, 1'640'625u * 64);
}

TEST(TimebaseTest, TheCursorTurnsEveryEightFramesOfTheCard) {
    // 8 frames of 900 x 449 dots at 28.322 MHz: 114,144,481.3 ns.
    EXPECT_EQ(vga_next_blink_turn_ns(0), 114'144'482u);
    EXPECT_EQ(vga_frames_at(114'144'482), 8u);
    EXPECT_EQ(vga_frames_at(114'144'481), 7u);
    EXPECT_EQ(vga_next_blink_turn_ns(114'144'482), 228'288'963u);
}

}  // namespace
