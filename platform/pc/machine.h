// The host's side of the platform seam: what backends, tools and tests use to
// stand in for the PC. The system's code never includes this header.
#pragma once
#include <cstdint>

namespace intro::host {

// One backend serves the console, the keyboard and the text page; it is
// chosen once at start (terminal, headless, or a test's own).
struct Backend {
    void (*console_write)(const char* text);
    std::uint8_t (*key_read)();
    bool (*key_pending)();
    // set_text_mode ran: the backend takes the screen over from the console.
    void (*enter_text_mode)();
};
void install_backend(const Backend& chosen);
// Until one is installed, console text and the screen go nowhere and reading
// the keyboard ends the run with this status and a message on stderr.
constexpr int no_backend_exit_status = 70;

// What the video services have done.
bool text_mode_set();
bool blink_disabled();
std::uint8_t cursor_column();  // 1-based, as place_cursor took it
std::uint8_t cursor_row();

// The interval timer's channel 0 (its clock: timebase.h). The divisor last
// programmed, 1 ... 65536 (a written 0 means 65536).
std::uint32_t timer_divisor();
// Called (from port_write, so with interrupts disabled) whenever a new
// divisor is complete.
void on_timer_reprogrammed(void (*listener)());

// Raises IRQ 0 and runs the vector 8 handler, as the hardware would: it waits
// while the main program has interrupts disabled, and the interrupt is held
// back while the controller still waits for the previous end-of-interrupt.
// Returns true when the handler ran.
bool raise_timer_interrupt();
// Timer interrupts whose handler ran since the machine was reset.
std::uint64_t timer_interrupts_taken();
// Timer input clocks from power-on to the most recent timer interrupt: each
// interrupt adds the divisor in force before its handler runs. The FM chip's
// sample rate is exactly this clock / 24, so a register write made inside the
// handler belongs at chip sample timer_clock_at_last_interrupt() / 24.
std::uint64_t timer_clock_at_last_interrupt();
// When the most recent timer interrupt was raised, in steady-clock
// nanoseconds: lets a consumer tell how far the show has gone past that tick.
std::uint64_t steady_ns_at_last_interrupt();
// End-of-interrupt commands seen on port 0x20.
std::uint64_t end_of_interrupt_count();
// Ticks counted by the handler that vector 8 held at power-on: the system's
// own clock, which expects 18.2 a second.
std::uint64_t bios_clock_ticks();
// Called after every interrupt that ran (outside the interrupt lock).
void on_timer_interrupt(void (*listener)());

// A device on ports 0x388 and 0x389; with none attached, writes are lost and
// reads give 0xFF, as an empty bus does.
struct PortDevice {
    void (*write)(std::uint16_t port, std::uint8_t value);
    std::uint8_t (*read)(std::uint16_t port);
};
void attach_fm_device(const PortDevice& device);
void detach_fm_device();

// Sees every port access, in order; for tests and captures.
using PortObserver = void (*)(bool is_write, std::uint16_t port, std::uint8_t value);
void set_port_observer(PortObserver chosen);

// Power-on state: BIOS handler in vector 8, timer at 18.2 Hz, no backend
// and no listeners, empty text page. For tests that run the machine more
// than once.
void reset_machine();
// The PC switched off and on with its cards left in: as reset_machine, but
// the FM device and the port observer stay attached. The host installs its
// backend and its listeners again.
void power_cycle_machine();

}  // namespace intro::host
