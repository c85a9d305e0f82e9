// Precomputed per-pixel texel maps: the tunnel, its twisted form, and the
// reshaping for the 16-texel fire texture.
#pragma once
#include <cstdint>

namespace intro {

// One entry per pixel (50 rows of 80): row field * 64 + column field.
extern std::uint16_t tunnel_map[4000];
// tunnel_map with each depth ring turned by its own angle; the tunnel
// renderer reads only this.
extern std::uint16_t twisted_map[4000];
// 64 rows of 16 texels: the burning globe's texture.
extern std::uint8_t fire_buffer[1024];

void build_tunnel_map();
// Only the low byte of amount counts, read as signed.
void twist_map(std::uint16_t amount);
// Rewrites tunnel_map for 16-texel rows and fills fire_buffer; 1024 random values.
void prepare_map_variant();

}  // namespace intro
