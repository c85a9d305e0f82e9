#include "platform/host/show_clock.h"

#include <array>
#include <cstdio>

#include "core/scene_clock.h"
#include "program/entry.h"
#include "platform/pc/machine.h"

namespace intro::host {

namespace {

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
        if (scene == 0) ticks.first_tick = 0;
        else ticks.first_tick = runs_later_in_the_pass(scene, scene - 1) ? previous_end : previous_end + 1;
        ticks.first_beat_tick = previous_end + 1;
        while ((ticks.first_beat_tick & 3) != clock.beat_phase) ++ticks.first_beat_tick;
        ticks.end_beat = clock.end_beat;
        ticks.end_tick = ticks.first_beat_tick + ticks_per_beat * (clock.end_beat - 1u);
        previous_end = ticks.end_tick;
    }
    return scenes;
}

const std::array<SceneTicks, show_scene_count> scenes = compute_scenes();

}  // namespace

SceneTicks scene_ticks(int scene) { return scenes[static_cast<std::size_t>(scene)]; }

std::uint64_t show_last_tick() { return scenes[show_scene_count - 1].end_tick; }

std::uint64_t scene_beat_tick(int scene, std::uint16_t beat) {
    const SceneTicks& ticks = scenes[static_cast<std::size_t>(scene)];
    return beat == 0 ? ticks.first_tick : ticks.first_beat_tick + ticks_per_beat * (beat - 1u);
}

int scene_on_page_at(std::uint64_t tick) {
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
    return timer_clocks_to_events(show_tick, ns_to_timer_clocks(ns, Rounding::down), Rounding::down);
}

std::string show_time_text(std::uint64_t tick) {
    constexpr std::uint64_t ns_per_hundredth = 10'000'000;
    const std::uint64_t hundredths = (show_time_ns(tick) + ns_per_hundredth - 1) / ns_per_hundredth;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu.%02llu", static_cast<unsigned long long>(hundredths / 6000),
                  static_cast<unsigned long long>(hundredths / 100 % 60), static_cast<unsigned long long>(hundredths % 100));
    return text;
}

}  // namespace intro::host
