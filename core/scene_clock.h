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

// Scene state written by timelines and per-tick steps, read by the effects.
extern std::uint8_t fx_params[5];
extern std::int8_t drift_u_frac;   // eighths carried toward fx_params[0]
extern std::int8_t drift_v_frac;   // eighths carried toward fx_params[1]
extern std::int8_t drift_u_speed;  // eighths added per drift step
extern std::int8_t drift_v_speed;
extern std::uint8_t band_split;    // column where noise_bands changes source, 0 ... 80
extern std::uint8_t band_row_a;
extern std::uint8_t band_row_b;
extern std::uint8_t overlay_row;     // first canvas row of the overlay window
extern std::uint8_t overlay_enable;  // bit 0: the tunnel ORs the overlay in

// Moves the texture offsets by the drift speeds, carrying whole steps out of
// the fractions once they pass +-8 (strictly).
void drift_step();

}  // namespace intro
