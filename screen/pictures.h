// Decoders of the two stored picture formats: crunched text screens and
// run-length images.
#pragma once
#include <cstdint>

namespace intro {

// Draws a crunched text-mode picture into text memory from byte offset
// `start` (even); `length` is the picture's exact size in bytes.
void draw_crunched(const std::uint8_t* data, std::uint16_t start, std::uint16_t length);
// Unpacks (value, count) pairs: each count repeats the previous pair's value
// (0 before the first); the value 0xFD ends the image after its count.
void unpack_runs(const std::uint8_t* image, std::uint8_t* destination);

}  // namespace intro
