// The scene clock shared by all five scenes, and the scene state that the
// timelines hand to the effects.
#pragma once
#include <atomic>
#include <cstdint>

namespace intro {

// Ticks counted by the timer interrupt, plus 96 for each skip key. Shared with
// the interrupt: every access is one indivisible 16-bit operation.
extern std::atomic<std::uint16_t> timer_ticks;
// Ticks already consumed by the scene functions; never reset between scenes.
extern std::uint16_t ticks_done;
// Beat inside the running scene: 0 before its first beat. 4096 and 8192 are
// the hand-over markers a scene parks on when it ends.
extern std::uint16_t scene_beat;
// Running scene 0 ... 4; 27 ends the main loop.
extern std::uint8_t scene_index;
// What the running scene draws in its frame half; carries over between scenes.
extern std::uint8_t effect_mode;

constexpr std::uint8_t scene_index_end = 27;
constexpr std::uint16_t beat_marker_4096 = 4096;
constexpr std::uint16_t beat_marker_8192 = 8192;
constexpr std::uint16_t ticks_per_skip = 96;

// Ticks that have arrived and are not consumed yet: timer_ticks - ticks_done
// modulo 65536, read as signed. The same as comparing the two counts while
// ticks_done <= timer_ticks, and still right when timer_ticks has wrapped
// past 65535 ahead of ticks_done, as it may after many skips.
std::int16_t ticks_pending();
// A skip key adds its ticks only while fewer than this are pending. A flood
// of keys still skips to the end of any scene (the longest has 768 beats,
// 3072 ticks), and the count never gets so far ahead that the ticks arriving
// meanwhile would carry the distance past 32767 and make it read negative.
constexpr std::int16_t skip_pending_limit = 16384;
// A skip key: ticks_per_skip more ticks to catch up on, while fewer than
// skip_pending_limit are pending.
void skip_ahead();

// Scene state written by timelines and per-tick steps, read by the effects.
extern std::uint8_t fx_params[5];
extern std::int8_t drift_u_frac;   // eighths carried toward fx_params[0]
extern std::int8_t drift_v_frac;   // eighths carried toward fx_params[1]
extern std::int8_t drift_u_speed;  // eighths added per drift step
extern std::int8_t drift_v_speed;
extern std::uint8_t band_split;  // column where noise_bands changes source, 0 ... 80
extern std::uint8_t band_row_a;
extern std::uint8_t band_row_b;
extern std::uint8_t overlay_row;     // first canvas row of the overlay window
extern std::uint8_t overlay_enable;  // bit 0: the tunnel ORs the overlay in

// Moves the texture offsets by the drift speeds, carrying whole steps out of
// the fractions once they pass +-8 (strictly).
void drift_step();

// When a scene's beat step does its beat work, judged by the marker the
// scene parks on at its end.
enum class BeatWork : std::uint8_t {
    always,        // the mask and the cap hold a parked count; the timeline runs on it
    below_marker,  // only below the marker (scene 0)
    off_marker,    // except while parked on the marker (scene 1)
};

// A scene's clock: how its catch-up half turns ticks into beats and hands
// the show over to the next scene. scene_clocks holds one row per scene.
struct SceneClock {
    std::uint8_t beat_phase;  // ticks_done AND 3 on the tick of a beat
    BeatWork beat_work;
    std::uint16_t marker_cleared;  // the previous scene's marker, masked off by every beat step
    bool requests_shatter;         // every beat step sets fx_params[2] to 1
    std::uint16_t counts_to;       // scene_beat rises only while below this
    std::uint16_t end_beat;        // after this beat's timeline the scene hands over
    std::uint16_t parks_on;        // marker left in scene_beat at the end; keeps_count: none
    std::uint8_t next_scene;       // scene_index from the end on
};

constexpr std::uint16_t keeps_count = 0;

extern const SceneClock scene_clocks[5];

// The catch-up half of a scene: consumes every tick that has arrived, also
// those that arrive meanwhile. On each it runs the scene's per-tick steps
// (none if null), with the new ticks_done; on each beat tick the clock's beat
// step, then the scene's timeline with the new scene_beat, then the hand-over
// if that was the end beat. Ticks left after the end stay in this scene.
void catch_up(const SceneClock& clock, void (*tick_steps)(), void (*timeline)(std::uint16_t beat));

}  // namespace intro
