#include "effects/points.h"

#include "data/tables.h"
#include "screen/canvas.h"

namespace intro {

std::uint16_t point_scale[32];

void set_point_scale(int step) {
    const auto step_16 = static_cast<std::uint16_t>(step);
    std::uint16_t sum = 0;
    for (std::uint16_t& scale : point_scale) {
        scale = static_cast<std::uint16_t>(sum >> 8);
        sum = static_cast<std::uint16_t>(sum + step_16);
    }
}

void draw_point_object(std::uint8_t angle, std::int16_t count, std::int8_t x, std::int8_t y, std::uint8_t mode,
                       const std::uint8_t* points) {
    if (mode > 1) return;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* record = &points[3 * i];
        const int s = point_scale[record[0]];
        const auto a = static_cast<std::uint8_t>(record[1] + angle);
        // Arithmetic shifts: the offsets round towards minus infinity.
        const int dx = (sine_table[a] * s) >> 8;
        const int dy = (sine_table[static_cast<std::uint8_t>(a + 64)] * s) >> 8;
        // The centre and offset add as signed bytes, wrapping.
        const int col = static_cast<std::int8_t>(static_cast<std::uint8_t>(x + dx));
        const int row = static_cast<std::int8_t>(static_cast<std::uint8_t>(y + dy));
        if (row < 0 || col < 0 || row > 49 || col > 79) continue;
        const std::uint8_t colour = record[2];
        if (mode == 0) {
            canvas[80 * row + col] = colour;
        } else {
            // Cell layout: an odd row is the lower pixel (high nibble).
            canvas[80 * (row / 2) + col] |= (row & 1) ? (colour & 0xF0) : (colour & 0x0F);
        }
    }
}

}  // namespace intro
