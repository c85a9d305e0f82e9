// The timer interrupt that clocks the show, and frame pacing.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/interrupts.h"

namespace intro {

// The interrupt 8 handler that was installed before the show.
extern InterruptHandler old_timer_handler;
// Bit 7 set: a frame was drawn since the last tick. The interrupt stores
// (frame_flag + 1) & 3 on every tick, releasing the next frame.
extern std::atomic<std::uint8_t> frame_flag;

constexpr std::uint8_t frame_drawn_bit = 0x80;
// Divisor high byte 64 gives 16384: 72.826 ticks a second. 0 is 65536.
constexpr std::uint8_t show_timer_rate = 64;
constexpr std::uint8_t standard_timer_rate = 0;

void hook_timer();
void unhook_timer();
// Programs timer channel 0 with divisor high_byte * 256.
void set_timer_rate(std::uint8_t high_byte);
// The handler itself; only the interrupt calls it.
void timer_isr();

}  // namespace intro
