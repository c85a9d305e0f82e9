/*
 * Works out once, from the scenes' clock rules and the main loop's order, the tick at which each
 * scene starts, has its first beat and ends. The functions after the table read it to turn a scene
 * and beat into a tick, or a tick into a scene. Show time goes through nanoseconds, with roundings
 * chosen so that a tick's time leads back to that tick. start_point_tick sits on top: it parses
 * the user's text, resolves it through those functions and checks the result against the last
 * tick.
 */
#include "platform/host/show_clock.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

#include "core/scene_clock.h"
#include "program/entry.h"
#include "platform/pc/machine.h"

namespace intro::host {

namespace {

// The mask in compute_scenes, `& 3`, is tied to this value: the two have to change together.
constexpr std::uint64_t ticks_per_beat = 4;

// Whether the main loop tests scene `next` after scene `ending` in a pass
// (program/entry.h): then it starts in the pass the other one ends in.
bool runs_later_in_the_pass(int next, int ending) {
    int next_at = 0, ending_at = 0;
    for (int i = 0; i < show_scene_count; ++i) {
        if (main_loop_scene_order[i].scene == next) next_at = i;
        if (main_loop_scene_order[i].scene == ending) ending_at = i;
    }
    return next_at > ending_at;
}

// Scene by scene: one tick a pass, each scene's first beat on the first
// tick of its phase after the one that ended the scene before it.
std::array<SceneTicks, show_scene_count> compute_scenes() {
    std::array<SceneTicks, show_scene_count> scenes{};
    std::uint64_t previous_end = 0;
    for (int scene = 0; scene < show_scene_count; ++scene) {
        const SceneClock& clock = scene_clocks[scene];
        SceneTicks& ticks = scenes[static_cast<std::size_t>(scene)];
        // Scene 0 has no scene before it. A later scene shares the tick its predecessor ends on
        // when the loop still reaches it in that pass, and otherwise waits for the next one.
        if (scene == 0) ticks.first_tick = 0;
        else ticks.first_tick = runs_later_in_the_pass(scene, scene - 1) ? previous_end : previous_end + 1;
        // The phase must be 0 to 3, or the loop never ends. With a previous end of 10 and phase 2,
        // it tries 11, 12 and 13 and stops at 14.
        ticks.first_beat_tick = previous_end + 1;
        while ((ticks.first_beat_tick & 3) != clock.beat_phase) ++ticks.first_beat_tick;
        ticks.end_beat = clock.end_beat;
        // Beat 1 falls on first_beat_tick itself, so an end beat of 3 lies 8 ticks after it. The
        // end beat must be at least 1, as the subtraction is unsigned.
        ticks.end_tick = ticks.first_beat_tick + ticks_per_beat * (clock.end_beat - 1u);
        previous_end = ticks.end_tick;
    }
    return scenes;
}

// Filled during static initialization: another file's static initializer must not call the
// functions that read it, as it may run earlier.
const std::array<SceneTicks, show_scene_count> scenes = compute_scenes();

// Whole decimal digits; a number too long for the count stays larger than
// any tick. Nothing for text that is empty or has anything else.
std::optional<std::uint64_t> digits_value(std::string_view text) {
    // Signs and spaces are refused here too, which leaves overflow as the one way from_chars can
    // fail.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // On overflow from_chars leaves `value` at 0, which would otherwise pass for a valid small
    // number.
    if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
    return value;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    // Compares against the room left above b, since a + b itself could wrap before it was tested.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                        : a * b;
}

// [MINUTES:]SECONDS[.FRACTION] as show time in nanoseconds.
std::optional<std::uint64_t> time_ns(std::string_view text) {
    // Stays empty without a colon, which is how plain seconds may exceed 59: "102.5" is accepted,
    // "1:75" is not.
    std::optional<std::uint64_t> minutes;
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        minutes = digits_value(text.substr(0, colon));
        if (!minutes) return std::nullopt;
        // A second colon stays in the text and fails as a non-digit, so "1:02:03" is refused.
        text = text.substr(colon + 1);
    }
    const auto point = text.find('.');
    // Without a point this takes the whole rest. Digits are required before a point: ".5" is
    // refused.
    const auto seconds = digits_value(text.substr(0, point));
    if (!seconds || (minutes && *seconds >= 60)) return std::nullopt;
    std::uint64_t fraction_ns = 0;
    if (point != std::string_view::npos) {
        const std::string_view fraction = text.substr(point + 1);
        // Only checks the digits, so "5." is refused; the value is summed below, where each
        // digit's place counts.
        if (!digits_value(fraction)) return std::nullopt;
        // Digits finer than a nanosecond change no tick.
        std::uint64_t place_ns = ns_per_second;
        // The place shrinks before it is used: the 5 of "102.5" adds 500,000,000 ns. From the
        // tenth digit on the place is 0.
        for (const char digit : fraction) fraction_ns += static_cast<std::uint64_t>(digit - '0') * (place_ns /= 10);
    }
    const std::uint64_t whole_s = saturating_add(saturating_multiply(minutes.value_or(0), 60), *seconds);
    return saturating_add(saturating_multiply(whole_s, ns_per_second), fraction_ns);
}

}  // namespace

// Indexed by scene number, so the order matters. A title left out would still compile and leave a
// null pointer at the end.
const char* const scene_chapter_titles[show_scene_count] = {"Tunnel", "Landscape", "Helmet", "Globe", "Greetings"};

std::optional<std::uint64_t> start_point_tick(std::string_view where, std::string& complaint) {
    const auto refused = [&complaint](const std::string& why) -> std::optional<std::uint64_t> {
        complaint = why;
        return std::nullopt;
    };
    const std::string named = "--start " + std::string(where);
    std::optional<std::uint64_t> tick;
    if (where.starts_with("scene")) {
        const std::string_view scene_and_beat = where.substr(5);
        const auto colon = scene_and_beat.find(':');
        const auto scene = digits_value(scene_and_beat.substr(0, colon));
        // No colon means beat 0, but "scene3:" has an empty beat and is refused as malformed.
        const auto beat = colon == std::string_view::npos ? std::optional<std::uint64_t>{0}
                                                          : digits_value(scene_and_beat.substr(colon + 1));
        if (scene && beat) {
            // Checked at 64 bits before the cast to int, which could turn a huge number into a
            // valid scene.
            if (*scene >= show_scene_count)
                return refused(named + ": the scenes are scene0 to scene" + std::to_string(show_scene_count - 1));
            const int number = static_cast<int>(*scene);
            const std::uint16_t end_beat = scene_ticks(number).end_beat;
            if (*beat > end_beat)
                return refused(named + ": scene " + std::to_string(number) + " has beats 0 to " +
                               std::to_string(end_beat));
            tick = scene_beat_tick(number, static_cast<std::uint16_t>(*beat));
        }
    } else if (where.starts_with("t")) {
        tick = digits_value(where.substr(1));
    } else if (const auto ns = time_ns(where)) {
        tick = show_tick_at_ns(*ns);
    }
    if (!tick)
        return refused("--start: '" + std::string(where) +
                       "' is not a time (1:42, 102.5), a tick (t7000) or a scene (scene3, scene3:420)");
    if (*tick > show_last_tick())
        return refused(named + ": past the end of the show, whose last frame is tick " +
                       std::to_string(show_last_tick()) + " at " + show_time_text(show_last_tick()));
    return tick;
}


SceneTicks scene_ticks(int scene) { return scenes[static_cast<std::size_t>(scene)]; }

std::uint64_t show_last_tick() { return scenes[show_scene_count - 1].end_tick; }

// Neither argument is checked here; start_point_tick does that before it calls. Beat 3 gives
// first_beat_tick + 8.
std::uint64_t scene_beat_tick(int scene, std::uint16_t beat) {
    const SceneTicks& ticks = scenes[static_cast<std::size_t>(scene)];
    return beat == 0 ? ticks.first_tick : ticks.first_beat_tick + ticks_per_beat * (beat - 1u);
}

int scene_on_page_at(std::uint64_t tick) {
    // On a tick shared by two scenes the later one wins, as it draws later in the pass. Ticks past
    // the end give the last scene.
    int scene = 0;
    while (scene + 1 < show_scene_count && scenes[static_cast<std::size_t>(scene) + 1].first_tick <= tick) ++scene;
    return scene;
}

// A tick's time is the first nanosecond at or after its start, so that the
// tick at that time is itself.
std::uint64_t show_time_ns(std::uint64_t tick) {
    return ticks_to_ns(tick, show_tick.timer_clocks, Rounding::up);
}

std::uint64_t show_tick_at_ns(std::uint64_t ns) {
    // Rounding down gives every moment within a tick to that tick: 13 ms is still tick 0, 14 ms is
    // tick 1.
    return timer_clocks_to_events(show_tick, ns_to_timer_clocks(ns, Rounding::down), Rounding::down);
}

std::string show_time_text(std::uint64_t tick) {
    constexpr std::uint64_t ns_per_hundredth = 10'000'000;
    // Rounding up adds less than 10 ms, shorter than a tick, so the text still names the same
    // tick: tick 1, at 13.73 ms, becomes 0:00.02.
    const std::uint64_t hundredths = (show_time_ns(tick) + ns_per_hundredth - 1) / ns_per_hundredth;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu.%02llu", static_cast<unsigned long long>(hundredths / 6000),
                  static_cast<unsigned long long>(hundredths / 100 % 60), static_cast<unsigned long long>(hundredths % 100));
    return text;
}

}  // namespace intro::host
