#include "platform/ports.h"

#include <atomic>

#include "platform/pc/internal.h"

namespace intro {

namespace host {
namespace {

struct TimerChip {
    // Channel 0 in lobyte/hibyte access mode waits for two bytes.
    bool expecting_high = false;
    std::uint8_t low = 0;
} pit;
std::atomic<std::uint32_t> divisor{65536};
void (*reprogrammed_listener)() = nullptr;

PortDevice fm_device{nullptr, nullptr};
PortObserver observer = nullptr;

void write_timer_control(std::uint8_t value) {
    const unsigned channel = value >> 6;
    const unsigned access = (value >> 4) & 3;
    if (channel == 0 && access == 3) pit.expecting_high = false;
}

void write_timer_channel0(std::uint8_t value) {
    if (!pit.expecting_high) {
        pit.low = value;
        pit.expecting_high = true;
        return;
    }
    pit.expecting_high = false;
    const std::uint32_t written = (std::uint32_t{value} << 8) | pit.low;
    divisor.store(written == 0 ? 65536 : written);
    if (reprogrammed_listener) reprogrammed_listener();
}

}  // namespace

std::uint32_t timer_divisor() { return divisor.load(); }

void on_timer_reprogrammed(void (*listener)()) { reprogrammed_listener = listener; }
void attach_fm_device(const PortDevice& device) { fm_device = device; }
void detach_fm_device() { fm_device = {nullptr, nullptr}; }
void set_port_observer(PortObserver chosen) { observer = chosen; }

void reset_timer_chip() {
    pit = TimerChip{};
    divisor.store(65536);
    reprogrammed_listener = nullptr;
}

void reset_ports() {
    reset_timer_chip();
    fm_device = {nullptr, nullptr};
    observer = nullptr;
}

}  // namespace host

void port_write(std::uint16_t port, std::uint8_t value) {
    if (host::observer) host::observer(true, port, value);
    switch (port) {
        case pic_command_port:
            if (value == pic_end_of_interrupt) host::end_of_interrupt();
            break;
        case pit_control_port: host::write_timer_control(value); break;
        case pit_channel0_port: host::write_timer_channel0(value); break;
        case fm_address_port:
        case fm_data_port:
            if (host::fm_device.write) host::fm_device.write(port, value);
            break;
        default: break;
    }
}

std::uint8_t port_read(std::uint16_t port) {
    std::uint8_t value = 0xFF;
    if ((port == fm_address_port || port == fm_data_port) && host::fm_device.read) value = host::fm_device.read(port);
    if (host::observer) host::observer(false, port, value);
    return value;
}

}  // namespace intro
