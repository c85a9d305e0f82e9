// Decoders of the two stored picture formats: crunched text screens and
// run-length images.
#pragma once
#include <cstdint>

namespace intro {

// The crunched picture's codes: 0-15 set the foreground, 16-23 the
// background, then these; every other byte is one cell of that character.
constexpr std::uint8_t crunched_background = 16;
constexpr std::uint8_t crunched_new_line = 24;
constexpr std::uint8_t crunched_spaces = 25;  // n: n + 1 spaces
constexpr std::uint8_t crunched_repeat = 26;  // n, ch: n + 1 copies of ch
constexpr std::uint8_t crunched_bright = 27;  // toggles attribute bit 7
// The value that ends a run-length image.
constexpr std::uint8_t runs_end = 0xFD;

// Draws a crunched text-mode picture into text memory from byte offset
// `start` (even); `length` is the picture's exact size in bytes.
void draw_crunched(const std::uint8_t* data, std::uint16_t start, std::uint16_t length);

// A stored crunched picture with the place and size it is drawn at; the
// generated data/pictures.h declares one per picture.
struct CrunchedPicture {
    const std::uint8_t* data;
    std::uint16_t start;
    std::uint16_t length;
};
inline void draw_crunched(const CrunchedPicture& picture) {
    draw_crunched(picture.data, picture.start, picture.length);
}

// Unpacks (value, count) pairs: each count repeats the previous pair's value
// (0 before the first); the value 0xFD ends the image after its count.
void unpack_runs(const std::uint8_t* image, std::uint8_t* destination);

}  // namespace intro
