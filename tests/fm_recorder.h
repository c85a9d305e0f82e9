// Records the FM chip's register writes as its ports see them: each data
// port write with the register last addressed and the timer clock of the
// interrupt it came in. Shared by the tests and benchmarks of the music.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/ports.h"

namespace intro::testing {

struct RegisterWrite {
    std::uint8_t reg;
    std::uint8_t value;
    bool operator==(const RegisterWrite&) const = default;
};

struct TimedWrite {
    std::uint64_t clock;  // timer input clocks from power-on to the write's tick
    std::uint8_t reg, value;
};

inline std::vector<TimedWrite> recorded_writes;
inline std::uint8_t recorded_address = 0;

inline void record_fm_port(bool is_write, std::uint16_t port, std::uint8_t value) {
    if (!is_write) return;
    if (port == fm_address_port) recorded_address = value;
    if (port == fm_data_port)
        recorded_writes.push_back({host::timer_clock_at_last_interrupt(), recorded_address, value});
}

// Forgets what was recorded and records from now on, as the port observer.
inline void start_fm_recording() {
    recorded_writes.clear();
    recorded_address = 0;
    host::set_port_observer(record_fm_port);
}

inline void stop_fm_recording() { host::set_port_observer(nullptr); }

// The recorded writes without their clocks.
inline std::vector<RegisterWrite> recorded_register_writes() {
    std::vector<RegisterWrite> writes;
    writes.reserve(recorded_writes.size());
    for (const TimedWrite& w : recorded_writes) writes.push_back({w.reg, w.value});
    return writes;
}

}  // namespace intro::testing
