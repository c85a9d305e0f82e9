#include "effects/fire.h"

#include <cstdint>

#include "core/random.h"
#include "effects/tunnel_maps.h"

namespace intro {

namespace {

constexpr int fire_columns = 16;
constexpr int fire_cells = 1024;
constexpr int fuel_row = 61;

// The very first cell has no left neighbour in the buffer; row 0 is the
// coolest part of the fire, so it is taken as cold.
constexpr std::uint8_t before_first_cell = 0;

std::uint8_t low_byte(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

void fire_step() {
    std::uint8_t work[fire_cells];

    // Each cell takes the mean of its neighbours along the line and of the two
    // cells below it, all read before this step, so heat rises one row a step.
    for (int n = 0; n < (fuel_row + 1) * fire_columns; ++n) {
        const unsigned left = n > 0 ? fire_buffer[n - 1] : before_first_cell;
        work[n] = static_cast<std::uint8_t>(
            (left + fire_buffer[n + 1] + fire_buffer[n + fire_columns] + fire_buffer[n + 2 * fire_columns]) >> 2);
    }

    // Fuel: row 61 plain random, rows 62 and 63 with an upper nibble of at least 4.
    for (int n = fuel_row * fire_columns; n < (fuel_row + 1) * fire_columns; ++n) work[n] = low_byte(random15());
    for (int n = (fuel_row + 1) * fire_columns; n < fire_cells; ++n) work[n] = low_byte(random15()) | 0x44;

    for (int spark = 0; spark < 16; ++spark) {
        const std::uint8_t value = low_byte(random15());
        const int row = random15() & 63;
        const int column = random15() & 15;
        work[row * fire_columns + column] = value;
    }

    // Dropping the lower nibble cools the flames as they rise.
    for (int n = 0; n < fire_cells; ++n) fire_buffer[n] = static_cast<std::uint8_t>((work[n] >> 4) * 17);
}

}  // namespace intro
