// The show's pictures, images, point objects and noise tile, generated at
// build time from the readable sources in data/pictures and data/images.
#pragma once
#include <cstdint>

namespace intro {

// Crunched text-mode pictures, in file order; sizes are exact.
extern const std::uint8_t pic_titlebox_b[637];
extern const std::uint8_t pic_titlebox_a[683];
extern const std::uint8_t pic_line_a[24];
extern const std::uint8_t pic_line_b[25];
extern const std::uint8_t pic_helmet_a[73];
extern const std::uint8_t pic_helmet_b[73];
extern const std::uint8_t pic_figure_a[133];
extern const std::uint8_t pic_figure_b[131];
extern const std::uint8_t pic_helmet_full[572];
extern const std::uint8_t pic_face_full[680];
extern const std::uint8_t pic_head_a[206];
extern const std::uint8_t pic_head_b[205];
extern const std::uint8_t pic_title_big[2188];
extern const std::uint8_t pic_figure_cave[1347];

// Run-length images: (value, count) pairs ending with value 0xFD.
extern const std::uint8_t runs_scene0_top[536];
extern const std::uint8_t runs_scene0_low[720];
extern const std::uint8_t runs_scene1[644];
extern const std::uint8_t runs_scene3_map[1372];

// Point objects: 3-byte records (radius index, angle, colour).
extern const std::uint8_t points_a[267 * 3];
extern const std::uint8_t points_b[218 * 3];

// 8 rows of 16 attribute bytes, 0x11 or 0x00: a small monogram.
extern const std::uint8_t noise_pattern[128];

}  // namespace intro
