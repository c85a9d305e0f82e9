#include "platform/host/wall_clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/pc/machine.h"
#include "platform/pc/timebase.h"

namespace intro::host {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex clock_mutex;
std::condition_variable clock_changed;
bool reprogrammed = false;
bool stopping = false;
std::thread ticker;
// Set by signal handlers, so atomics and no lock.
std::atomic<bool> held{false};
std::atomic<bool> resumed{false};
constexpr auto held_poll = std::chrono::milliseconds(1);

void note_reprogramming() {
    {
        std::lock_guard<std::mutex> lock(clock_mutex);
        reprogrammed = true;
    }
    clock_changed.notify_one();
}

void run_ticks() {
    std::unique_lock<std::mutex> lock(clock_mutex);
    Clock::time_point base = Clock::now();
    std::uint32_t divisor = timer_divisor();
    std::uint64_t ticks = 0;
    while (!stopping) {
        const Clock::time_point deadline = base + std::chrono::nanoseconds(ticks_to_ns(ticks + 1, divisor, Rounding::down));
        clock_changed.wait_until(lock, deadline, [&] { return stopping || reprogrammed; });
        if (stopping) break;
        if (reprogrammed) {
            reprogrammed = false;
            base = Clock::now();
            divisor = timer_divisor();
            ticks = 0;
            continue;
        }
        if (Clock::now() < deadline) continue;
        if (held.load()) {
            // Only between the stop handler and the stop, or the continue and its handler.
            clock_changed.wait_for(lock, held_poll);
            continue;
        }
        if (resumed.exchange(false)) {
            // The next tick one tick period from now.
            base = Clock::now() - std::chrono::nanoseconds(ticks_to_ns(ticks, divisor, Rounding::down));
            continue;
        }
        ++ticks;
        // The interrupt may have to wait for the main program to enable
        // interrupts, and that may be while it reprograms the timer.
        lock.unlock();
        raise_timer_interrupt();
        lock.lock();
    }
}

}  // namespace

void start_wall_clock() {
    on_timer_reprogrammed(note_reprogramming);
    stopping = false;
    reprogrammed = false;
    held.store(false);
    resumed.store(false);
    ticker = std::thread(run_ticks);
}

void hold_wall_clock() { held.store(true); }

void resume_wall_clock() {
    // Resumed first, so that the ticker never sees the hold gone without it.
    resumed.store(true);
    held.store(false);
}

void stop_wall_clock() {
    {
        std::lock_guard<std::mutex> lock(clock_mutex);
        stopping = true;
    }
    clock_changed.notify_one();
    if (ticker.joinable()) ticker.join();
    on_timer_reprogrammed(nullptr);
}

}  // namespace intro::host
