// I/O ports: the interval timer (0x40, 0x43), the interrupt controller (0x20)
// and the FM synthesiser (0x388, 0x389).
#pragma once
#include <cstdint>

namespace intro {

void port_write(std::uint16_t port, std::uint8_t value);
std::uint8_t port_read(std::uint16_t port);

}  // namespace intro
