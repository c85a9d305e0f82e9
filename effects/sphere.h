// The globe map and the zooming map renderer.
#pragma once
#include <cstdint>

namespace intro {

// One byte per pixel row; only even rows count: 1 while that text row shows map content.
extern std::uint8_t row_flags[50];

// Writes the globe into tunnel_map: latitude band * 64 + longitude, 0 outside.
void build_sphere_map();
// Draws tunnel_map through the vertical zoom schedule. mode 0: height_map
// texture; otherwise fire_buffer with fire colours.
void render_map_rows(std::uint16_t offset, std::uint16_t zoom, std::uint16_t mode);

}  // namespace intro
