// Where the scenes and their beats fall in an uninterrupted run, worked out
// before the show from the scenes' clock rules (scene_clocks) and the main
// loop's order of scenes: what a start point is named by, what --scenes
// lists, and what a start point past the end is told by.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/timer.h"
#include "platform/pc/timebase.h"

namespace intro::host {

// One tick of the show's timer rate: 16384 timer clocks, 13.73 ms.
constexpr EventLength show_tick = tick_length(std::uint64_t{show_timer_rate} << 8);
// The timer clock at tick `tick` of a run whose timer has run at the show's
// rate since its first tick: the headless run's, and any run's from a start
// point, whose clock starts only there.
constexpr std::uint64_t timer_clock_of_show_tick(std::uint64_t tick) { return tick * show_tick.timer_clocks; }

constexpr int show_scene_count = 5;
// Each scene's name: a video's chapter, the player's mark.
extern const char* const scene_chapter_titles[show_scene_count];

// Ticks are the passes of the headless run: tick 0 is the first frame.
struct SceneTicks {
    std::uint64_t first_tick;       // the pass that draws the scene's first frame
    std::uint64_t first_beat_tick;  // the pass of its beat 1
    std::uint16_t end_beat;         // its last beat, after which the next scene runs
    std::uint64_t end_tick;         // the pass of that beat
};

SceneTicks scene_ticks(int scene);
// The show's last pass: that of scene 4's last beat.
std::uint64_t show_last_tick();
// The pass of beat `beat` (0 ... end_beat) of `scene`, as its timeline
// counts them; beat 0 is the scene's first frame, before its first beat.
std::uint64_t scene_beat_tick(int scene, std::uint16_t beat);
// The scene whose frame the page shows after the pass of `tick`.
int scene_on_page_at(std::uint64_t tick);

// Show time of a tick, from the first frame, at the show's timer rate: the
// first nanosecond of its frame.
std::uint64_t show_time_ns(std::uint64_t tick);
// The tick whose frame is on the screen at show time `ns`.
std::uint64_t show_tick_at_ns(std::uint64_t ns);
// A tick's time as minutes, seconds and hundredths ("2:38.07"), rounded up:
// given back as a start point, it names the tick itself.
std::string show_time_text(std::uint64_t tick);

// A start point as the user writes it: a time from the first frame ("1:42",
// "102.5"), a tick ("t7000"), a scene ("scene3") or a scene's beat
// ("scene3:420"); the tick of an uninterrupted run it names, or nothing and
// `complaint` when it is malformed or past the show's last frame.
std::optional<std::uint64_t> start_point_tick(std::string_view where, std::string& complaint);

}  // namespace intro::host
