#include "core/scene_clock.h"

namespace intro {

std::atomic<std::uint16_t> timer_ticks{0};
std::uint16_t ticks_done = 0;
std::uint16_t scene_beat = 0;
std::uint8_t scene_index = 0;
std::uint8_t effect_mode = 0;

std::uint8_t fx_params[5] = {0, 0, 1, 0, 0};
std::int8_t drift_u_frac = 0;
std::int8_t drift_v_frac = 0;
std::int8_t drift_u_speed = 8;
std::int8_t drift_v_speed = 3;
std::uint8_t band_split = 0;
std::uint8_t band_row_a = 0;
std::uint8_t band_row_b = 0;
std::uint8_t overlay_row = 0;
std::uint8_t overlay_enable = 0;

void drift_step() {
    drift_u_frac = static_cast<std::int8_t>(drift_u_frac + drift_u_speed);
    drift_v_frac = static_cast<std::int8_t>(drift_v_frac + drift_v_speed);
    if (drift_u_frac < -8) {
        drift_u_frac = static_cast<std::int8_t>(drift_u_frac + 8);
        --fx_params[0];
    }
    if (drift_v_frac < -8) {
        drift_v_frac = static_cast<std::int8_t>(drift_v_frac + 8);
        --fx_params[1];
    }
    if (drift_u_frac > 8) {
        drift_u_frac = static_cast<std::int8_t>(drift_u_frac - 8);
        ++fx_params[0];
    }
    if (drift_v_frac > 8) {
        drift_v_frac = static_cast<std::int8_t>(drift_v_frac - 8);
        ++fx_params[1];
    }
}

// One row per scene. A scene parks on a marker outside its own count, and the
// next scene's beat step masks it off again, so every scene counts from 0:
// 4096 from scene 0 to 1, 8192 from 1 to 2, and so on. Scene 0 counts freely
// (its beat work stops at the marker first); scene 4 parks on nothing and
// keeps counting through the ticks left in the call that ends the show.
// clang-format off
const SceneClock scene_clocks[5] = {
    // beat   beat work             marker            shatter  counts to         end   parks on          next
    // phase                        cleared           request                    beat
    {1, BeatWork::below_marker, 0,                false,   beat_marker_4096, 576,  beat_marker_4096, 1},
    {1, BeatWork::off_marker,   beat_marker_4096, false,   576,              576,  beat_marker_8192, 2},
    {1, BeatWork::always,       beat_marker_8192, false,   576,              576,  beat_marker_4096, 3},
    {1, BeatWork::always,       beat_marker_4096, true,    768,              768,  beat_marker_8192, 4},
    {0, BeatWork::always,       beat_marker_8192, false,   576,              383,  keeps_count,      scene_index_end},
};
// clang-format on

namespace {

bool does_beat_work(const SceneClock& clock) {
    switch (clock.beat_work) {
        case BeatWork::below_marker: return scene_beat < clock.parks_on;
        case BeatWork::off_marker: return scene_beat != clock.parks_on;
        case BeatWork::always: break;
    }
    return true;
}

}  // namespace

std::int16_t ticks_pending() { return static_cast<std::int16_t>(timer_ticks.load() - ticks_done); }

void skip_ahead() {
    // A flood of keys skips as far as the scene can go, and no further than
    // the catch-up can tell the ticks still ahead.
    if (ticks_pending() < skip_pending_limit) timer_ticks.fetch_add(ticks_per_skip);
}

void catch_up(const SceneClock& clock, void (*tick_steps)(), void (*timeline)(std::uint16_t beat)) {
    // The timer is read again on every pass: beats are never dropped, only
    // frames. The signed distance keeps the loop going across a wrap of the
    // count, where ticks_done < timer_ticks would stop the show for good.
    while (ticks_pending() > 0) {
        ++ticks_done;
        if (tick_steps != nullptr) tick_steps();
        if ((ticks_done & 3) != clock.beat_phase || !does_beat_work(clock)) continue;

        scene_beat &= static_cast<std::uint16_t>(~clock.marker_cleared);
        if (clock.requests_shatter) fx_params[2] = 1;
        if (scene_beat < clock.counts_to) ++scene_beat;
        timeline(scene_beat);

        if (scene_beat == clock.end_beat) {
            if (clock.parks_on != keeps_count) scene_beat = clock.parks_on;
            scene_index = clock.next_scene;
        }
    }
}

}  // namespace intro
