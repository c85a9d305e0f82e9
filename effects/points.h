// Rotating, zooming point objects stored in polar form.
#pragma once
#include <cstdint>

namespace intro {

// Scale of each radius index, each at most 255.
extern std::uint16_t point_scale[32];

// point_scale[k] = ((k * step) mod 65536) / 256. The timelines give the step
// as a ramp over beats; only its low 16 bits count.
void set_point_scale(int step);
// Draws the first `count` 3-byte records (radius index, angle, colour) around
// (x, y). mode 0: pixel layout; 1: cell layout, ORed; others draw nothing.
void draw_point_object(std::uint8_t angle, std::int16_t count, std::int8_t x, std::int8_t y, std::uint8_t mode,
                       const std::uint8_t* points);

}  // namespace intro
