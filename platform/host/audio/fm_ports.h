// The FM synthesiser on ports 0x388/0x389 as the host provides it: the
// address latch, the status the chip answers, and every register write
// stamped with the tick it belongs to and handed to each sink (the speakers,
// a WAV file, a register capture, or a backend's own).
#pragma once
#include <cstdint>

namespace intro::host {

// Where the chip's register writes go. Called on the thread that writes the
// port: inside the timer interrupt for the music, in the main program for
// the resets around the show; so it never waits.
struct FmSink {
    // timer_clock: timer input clocks from power-on to the tick the write
    // belongs to (see fm_clock_now).
    void (*write)(std::uint64_t timer_clock, std::uint8_t reg, std::uint8_t value);
};

// Attaches the chip to its ports, with no sinks yet.
void attach_fm_ports();
// Adds a sink. Only while no interrupt can run: the interrupt reads the
// sinks without a lock.
void add_fm_sink(const FmSink& sink);
// Takes the chip off its ports and forgets the sinks.
void detach_fm_ports();

// The timer clock that a write made now belongs to: interrupts stamp their
// writes with their own tick, and writes outside them (the resets before and
// after the show) take the tick before.
std::uint64_t fm_clock_now();

}  // namespace intro::host
