// Register access to the OPL2 (YM3812) at ports 0x388 and 0x389.
#pragma once
#include <cstdint>

namespace intro {

// The value last written to each register 0x00-0xEF.
extern std::uint8_t reg_shadow[240];

// Writes one register unless the shadow already holds the value.
void opl_write(std::uint8_t reg, std::uint8_t value);
// Known, silent state: timers reset, every register 0x00-0xEF written with 0.
void opl_reset();

}  // namespace intro
