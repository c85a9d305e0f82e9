#include "screen/pictures.h"

#include "platform/video.h"

namespace intro {

namespace {

// Writes `count` cells from byte offset `position`, running on into the next
// rows. On the PC, offsets past the page land in off-screen video memory;
// here they are not kept.
std::uint16_t put_cells(std::uint16_t position, int count, std::uint8_t character, std::uint8_t attribute) {
    for (int i = 0; i < count; ++i) {
        const unsigned cell = position / 2u;
        if (cell < static_cast<unsigned>(text_cells)) text_memory[cell] = {character, attribute};
        position = static_cast<std::uint16_t>(position + 2);
    }
    return position;
}

}  // namespace

void draw_crunched(const std::uint8_t* data, std::uint16_t start, std::uint16_t length) {
    std::uint8_t attribute = 0x00;
    std::uint16_t line_start = start;
    std::uint16_t position = start;
    int remaining = length;
    // The length is checked after each token, so decoding always takes one.
    do {
        const std::uint8_t code = *data++;
        int used = 1;
        if (code < 16) {
            // A foreground code also clears the bright-background bit.
            attribute = static_cast<std::uint8_t>((attribute & 0x70) | code);
        } else if (code < crunched_new_line) {
            attribute = static_cast<std::uint8_t>((attribute & 0x8F) | ((code - crunched_background) << 4));
        } else if (code == crunched_new_line) {
            line_start = static_cast<std::uint16_t>(line_start + 160);
            position = line_start;
        } else if (code == crunched_spaces) {
            position = put_cells(position, data[0] + 1, ' ', attribute);
            data += 1;
            used = 2;
        } else if (code == crunched_repeat) {
            position = put_cells(position, data[0] + 1, data[1], attribute);
            data += 2;
            used = 3;
        } else if (code == crunched_bright) {
            attribute ^= 0x80;
        } else {
            position = put_cells(position, 1, code, attribute);
        }
        remaining -= used;
    } while (remaining > 0);
}

void unpack_runs(const std::uint8_t* image, std::uint8_t* destination) {
    std::uint8_t value = 0;
    for (;;) {
        const std::uint8_t next = image[0];
        const std::uint8_t count = image[1];
        image += 2;
        for (int i = 0; i < count; ++i) *destination++ = value;
        value = next;
        if (value == runs_end) return;
    }
}

}  // namespace intro
