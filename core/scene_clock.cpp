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

}  // namespace intro
