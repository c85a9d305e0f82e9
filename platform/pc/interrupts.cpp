#include "platform/interrupts.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/pc/internal.h"
#include "platform/ports.h"

namespace intro {

namespace host {
namespace {

// Held while the processor's interrupt flag is clear, and by the host while a
// handler runs: the two never overlap, as on a single processor.
std::mutex interrupt_flag;

std::atomic<std::uint64_t> bios_ticks{0};
std::atomic<std::uint64_t> interrupts_taken{0};
std::atomic<std::uint64_t> eoi_count{0};
std::atomic<std::uint64_t> timer_clocks{0};
std::atomic<std::uint64_t> last_interrupt_ns{0};
bool timer_in_service = false;  // guarded by interrupt_flag
void (*interrupt_listener)() = nullptr;

// What vector 8 holds at power-on: the system clock, which also acknowledges
// the interrupt controller.
void bios_timer_handler() {
    bios_ticks.fetch_add(1);
    port_write(pic_command_port, pic_end_of_interrupt);
}

InterruptHandler vectors[256];

void install_power_on_vectors() {
    for (InterruptHandler& vector : vectors) vector = nullptr;
    vectors[timer_vector] = bios_timer_handler;
}

struct PowerOn {
    PowerOn() { install_power_on_vectors(); }
} power_on;

}  // namespace

void end_of_interrupt() {
    // Only a handler sends it, so the interrupt lock is already held.
    timer_in_service = false;
    eoi_count.fetch_add(1);
}

bool raise_timer_interrupt() {
    bool ran = false;
    {
        std::lock_guard<std::mutex> cpu(interrupt_flag);
        if (!timer_in_service && vectors[timer_vector]) {
            timer_in_service = true;
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            last_interrupt_ns.store(
                static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            timer_clocks.fetch_add(timer_divisor());
            vectors[timer_vector]();
            interrupts_taken.fetch_add(1);
            ran = true;
        }
    }
    if (ran && interrupt_listener) interrupt_listener();
    return ran;
}

std::uint64_t timer_interrupts_taken() { return interrupts_taken.load(); }
std::uint64_t end_of_interrupt_count() { return eoi_count.load(); }
std::uint64_t timer_clock_at_last_interrupt() { return timer_clocks.load(); }
std::uint64_t steady_ns_at_last_interrupt() { return last_interrupt_ns.load(); }
std::uint64_t bios_clock_ticks() { return bios_ticks.load(); }
void on_timer_interrupt(void (*listener)()) { interrupt_listener = listener; }

void reset_interrupts() {
    install_power_on_vectors();
    bios_ticks.store(0);
    interrupts_taken.store(0);
    eoi_count.store(0);
    timer_clocks.store(0);
    timer_in_service = false;
    interrupt_listener = nullptr;
}

void reset_machine() {
    reset_interrupts();
    reset_ports();
    reset_video();
    reset_console();
}

void power_cycle_machine() {
    reset_interrupts();
    reset_timer_chip();
    reset_video();
    reset_console();
}

}  // namespace host

InterruptHandler get_vector(std::uint8_t number) { return host::vectors[number]; }
void set_vector(std::uint8_t number, InterruptHandler handler) { host::vectors[number] = handler; }
void disable_interrupts() { host::interrupt_flag.lock(); }
void enable_interrupts() { host::interrupt_flag.unlock(); }
void chain_old_timer(InterruptHandler handler) { handler(); }

}  // namespace intro
