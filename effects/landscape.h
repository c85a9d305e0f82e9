// The generated terrain and its fly-over.
#pragma once
#include <cstdint>

namespace intro {

// Colour of each terrain point as a canvas byte, 128 rows of 64.
extern std::uint8_t land_texture[8192];
// Indexed [depth row 0-15][screen column 0-79] by the last projection.
extern std::uint8_t land_colours[16 * 80];
extern std::int16_t land_heights[16 * 80];
extern std::uint8_t land_last_pos;

// 0: random heights, 1: smoothing, 2: shading; other values do nothing.
void build_landscape(std::uint8_t mode);
// 1 if it projected a new view, 0 if pos equals the last one.
std::uint8_t landscape_project(std::uint8_t pos);
// Canvas rows 0-50 (pixel layout) from the last projection.
void landscape_draw();

}  // namespace intro
