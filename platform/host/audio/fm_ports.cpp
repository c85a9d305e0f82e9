#include "platform/host/audio/fm_ports.h"

#include <vector>

#include "platform/pc/machine.h"
#include "platform/ports.h"

namespace intro::host {

namespace {

// Bits 0-4 of the status read as on a YM3812; the chip's timers are not
// emulated (the program never waits for them).
constexpr std::uint8_t status_no_timer_expired = 0x06;

struct FmPorts {
    std::uint8_t latched_register = 0;
    std::vector<FmSink> sinks;
} ports;

void chip_write(std::uint16_t port, std::uint8_t value) {
    if (port == fm_address_port) {
        ports.latched_register = value;
        return;
    }
    const std::uint64_t clock = fm_clock_now();
    for (const FmSink& sink : ports.sinks) sink.write(clock, ports.latched_register, value);
}

std::uint8_t chip_read(std::uint16_t) { return status_no_timer_expired; }

}  // namespace

void attach_fm_ports() {
    ports = FmPorts{};
    attach_fm_device({chip_write, chip_read});
}

void add_fm_sink(const FmSink& sink) { ports.sinks.push_back(sink); }

void detach_fm_ports() {
    detach_fm_device();
    ports = FmPorts{};
}

std::uint64_t fm_clock_now() { return timer_clock_at_last_interrupt(); }

}  // namespace intro::host
