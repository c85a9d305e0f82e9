// Every length of time the PC and its outputs count in, and every conversion
// between them, in one place.
//
// The interval timer counts its input clock, 105/88 MHz (1,193,181.8 Hz),
// and everything the show does happens on whole timer clocks:
//
//   a tick         the timer's divisor in clocks (the show's: 16384, 13.73 ms)
//   a chip sample  24 clocks: the FM chip runs on the same crystal, /24
//   a frame        of a video or a sound at a steady rate of so many a second
//
// Conversions are exact: integer arithmetic, with the products taken in 128
// bits, and each rounds as its Rounding argument says. The rule that keeps
// everything in step: the event that a time falls in rounds down, the first
// event at or after a time rounds up.
#pragma once
#include <cstdint>

namespace intro::host {

// The timer's input clock: 105,000,000 / 88 per second.
constexpr std::uint64_t pit_clock_numerator_hz = 105'000'000;
constexpr std::uint64_t pit_clock_denominator = 88;
// The FM chip makes one sample every 24 timer clocks.
constexpr std::uint64_t timer_clocks_per_chip_sample = 24;

enum class Rounding { down, up, nearest };

// The products are taken in gcc's and clang's 128-bit integer, which ISO C++
// does not name.
__extension__ using Product = unsigned __int128;

constexpr std::uint64_t ns_per_second = 1'000'000'000;
constexpr std::uint64_t ms_per_second = 1'000;

// dividend / divisor, rounded; the result must fit in 64 bits.
constexpr std::uint64_t divide_exactly(Product dividend, Product divisor, Rounding rounding) {
    if (rounding == Rounding::up) dividend += divisor - 1;
    if (rounding == Rounding::nearest) dividend += divisor / 2;
    return static_cast<std::uint64_t>(dividend / divisor);
}

// value * numerator / denominator, rounded; the product never overflows.
constexpr std::uint64_t scale_exactly(std::uint64_t value, std::uint64_t numerator, std::uint64_t denominator,
                                      Rounding rounding) {
    return divide_exactly(static_cast<Product>(value) * numerator, denominator, rounding);
}

constexpr std::uint64_t timer_clocks_to_ns(std::uint64_t clocks, Rounding rounding) {
    return scale_exactly(clocks, pit_clock_denominator * ns_per_second, pit_clock_numerator_hz, rounding);
}
constexpr std::uint64_t ns_to_timer_clocks(std::uint64_t ns, Rounding rounding) {
    return scale_exactly(ns, pit_clock_numerator_hz, pit_clock_denominator * ns_per_second, rounding);
}
constexpr std::uint64_t timer_clocks_to_ms(std::uint64_t clocks, Rounding rounding) {
    return scale_exactly(clocks, pit_clock_denominator * ms_per_second, pit_clock_numerator_hz, rounding);
}
// From the start of tick 0 to the start of tick `ticks`, all at `divisor`.
constexpr std::uint64_t ticks_to_ns(std::uint64_t ticks, std::uint64_t divisor, Rounding rounding) {
    return divide_exactly(static_cast<Product>(ticks) * divisor * pit_clock_denominator * ns_per_second,
                          pit_clock_numerator_hz, rounding);
}

// The sample that timer clock `clock` falls in (down), or the first sample
// at or after it (up).
constexpr std::uint64_t chip_sample_at(std::uint64_t clock, Rounding rounding) {
    return divide_exactly(clock, timer_clocks_per_chip_sample, rounding);
}
// A chip sample's first clock.
constexpr std::uint64_t chip_sample_timer_clock(std::uint64_t sample) { return sample * timer_clocks_per_chip_sample; }

// The length of one event of a steady series (a tick, a video frame, a
// sample of a sound file) in timer clocks, as a fraction: `timer_clocks`
// clocks make `events` events.
struct EventLength {
    std::uint64_t timer_clocks;
    std::uint64_t events;
};
// A tick at `divisor`.
constexpr EventLength tick_length(std::uint64_t divisor) { return {divisor, 1}; }
// Events at `numerator`/`denominator` a second.
constexpr EventLength length_at_rate(std::uint64_t numerator, std::uint64_t denominator = 1) {
    return {pit_clock_numerator_hz * denominator, pit_clock_denominator * numerator};
}

// A fraction, in lowest terms or not.
struct Fraction {
    std::uint64_t numerator;
    std::uint64_t denominator;
};
// One event's length in seconds: a container's time base.
constexpr Fraction event_seconds(EventLength length) {
    return {length.timer_clocks * pit_clock_denominator, length.events * pit_clock_numerator_hz};
}
// The chip's samples a second: 105,000,000 / (88 x 24), 49715.9.
constexpr Fraction chip_sample_rate_hz = {pit_clock_numerator_hz,
                                          (pit_clock_denominator * timer_clocks_per_chip_sample)};
constexpr EventLength chip_sample_length = {timer_clocks_per_chip_sample, 1};

// Timer clocks from the start of event 0 to the start of event `events`.
constexpr std::uint64_t events_to_timer_clocks(EventLength length, std::uint64_t events, Rounding rounding) {
    return scale_exactly(events, length.timer_clocks, length.events, rounding);
}
// Events from the start of event 0 up to timer clock `clocks`: down gives
// the event that clock falls in, up the first that starts at or after it.
constexpr std::uint64_t timer_clocks_to_events(EventLength length, std::uint64_t clocks, Rounding rounding) {
    return scale_exactly(clocks, length.events, length.timer_clocks, rounding);
}
// Events of series `to` from the start up to the start of event `events`
// of series `from`: frames of a video that show so many ticks, samples of a
// sound that last so many frames.
constexpr std::uint64_t convert_events(EventLength from, std::uint64_t events, EventLength to, Rounding rounding) {
    return divide_exactly(static_cast<Product>(events) * from.timer_clocks * to.events,
                          static_cast<Product>(from.events) * to.timer_clocks, rounding);
}

}  // namespace intro::host
