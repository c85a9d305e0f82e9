#include "screen/canvas.h"

#include <cstring>

#include "platform/video.h"

namespace intro {

std::uint8_t canvas[canvas_columns * canvas_rows];
std::uint8_t picture[80 * 50];

void present_canvas() {
    for (int t = 0; t < text_rows; ++t) {
        const std::uint8_t* upper = &canvas[80 * (2 * t)];
        const std::uint8_t* lower = &canvas[80 * (2 * t + 1)];
        TextCell* row = &text_memory[80 * t];
        for (int x = 0; x < 80; ++x)
            row[x].attribute = static_cast<std::uint8_t>((lower[x] & 0xF0) | (upper[x] & 0x0F));
    }
}

void fill_half_blocks() {
    for (TextCell& cell : text_memory) cell = {half_block, 0x00};
}

void clear_canvas(std::uint16_t count) { std::memset(canvas, 0, count); }

void picture_to_canvas() { std::memcpy(canvas, picture, sizeof picture); }

void expand_packed_canvas() {
    for (int t = 0; t < 25; ++t) {
        for (int x = 0; x < 80; ++x) {
            const std::uint8_t b = canvas[80 * t + x];
            picture[80 * (2 * t + 1) + x] = static_cast<std::uint8_t>((b >> 4) * 17);
            picture[80 * (2 * t) + x] = static_cast<std::uint8_t>((b & 0x0F) * 17);
        }
    }
}

}  // namespace intro
