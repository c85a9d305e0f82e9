#include "core/timer.h"

#include "core/configuration.h"
#include "core/scene_clock.h"
#include "music/player.h"
#include "platform/ports.h"

namespace intro {

InterruptHandler old_timer_handler = nullptr;
std::atomic<std::uint8_t> frame_flag{0};

namespace {
// Channel 0, low byte then high byte, mode 3 (square wave), binary.
constexpr std::uint8_t pit_channel0_square_wave = 0x36;
}  // namespace

void hook_timer() {
    disable_interrupts();
    old_timer_handler = get_vector(timer_vector);
    set_vector(timer_vector, timer_isr);
    enable_interrupts();
}

void unhook_timer() {
    disable_interrupts();
    set_vector(timer_vector, old_timer_handler);
    enable_interrupts();
}

void set_timer_rate(std::uint8_t high_byte) {
    disable_interrupts();
    port_write(pit_control_port, pit_channel0_square_wave);
    port_write(pit_channel0_port, 0x00);
    port_write(pit_channel0_port, high_byte);
    enable_interrupts();
}

void timer_isr() {
    // Each shared update is one indivisible operation, so a skip key added
    // by the main program at the same moment is never lost.
    std::uint8_t flag = frame_flag.load();
    while (!frame_flag.compare_exchange_weak(flag, static_cast<std::uint8_t>((flag + 1) & 3))) {
    }
    const auto ticks = static_cast<std::uint16_t>(timer_ticks.fetch_add(1) + 1);
    if (sound_choice == 1 && (ticks & 1) != 0) music_tick();
    if ((ticks & 3) == 0) {
        // The old handler keeps its 18.2 Hz and acknowledges the controller.
        chain_old_timer(old_timer_handler);
    } else {
        port_write(pic_command_port, pic_end_of_interrupt);
    }
}

}  // namespace intro
