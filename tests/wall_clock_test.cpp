// The wall clock across a stop: a process stopped and continued from
// outside (SIGSTOP, or a terminal's SIGTSTP with no handler of its own),
// that leaves the continue to the clock's ticker and resumes the clock
// there, as the program does, goes on from the tick it stopped at, a tick
// period after the continue, instead of raising every tick the stop took at
// once.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "platform/host/wall_clock.h"
#include "platform/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/pc/timebase.h"
#include "platform/ports.h"

namespace {

using namespace intro;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t show_divisor = 16384;

// Ticks the child's clock has raised, in memory the parent reads.
std::atomic<std::uint64_t>* ticks_raised = nullptr;

void count_tick() {
    ticks_raised->fetch_add(1);
    port_write(pic_command_port, pic_end_of_interrupt);
}

void resume_on_continue(int) { host::resume_wall_clock(); }

// The child: the wall clock at the show's rate, and nothing else running.
[[noreturn]] void run_clock() {
    host::keep_continue_for_the_clock();
    ::signal(SIGCONT, resume_on_continue);
    host::reset_machine();
    set_vector(timer_vector, count_tick);
    port_write(pit_control_port, 0x36);
    port_write(pit_channel0_port, show_divisor & 0xFF);
    port_write(pit_channel0_port, show_divisor >> 8);
    host::start_wall_clock();
    for (;;) ::pause();
}

// Process state letter from /proc: 'T' while stopped.
char state_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t after_name = line.rfind(')');
    return after_name == std::string::npos || after_name + 2 >= line.size() ? '?' : line[after_name + 2];
}

template <typename Condition>
bool wait_until(Condition condition) {
    // A guard against a clock that never ticks, not a measure of it.
    const auto give_up = Clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (Clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

struct StopCase {
    int signal_number;
    const char* name;
};
void PrintTo(const StopCase& stop, std::ostream* out) { *out << stop.name; }

class WallClockStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(WallClockStop, GoesOnFromTheTickItStoppedAt) {
    const StopCase stop = GetParam();
    void* shared =
        ::mmap(nullptr, sizeof(std::atomic<std::uint64_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    ticks_raised = new (shared) std::atomic<std::uint64_t>(0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A group of its own under this process: never orphaned, so that a
        // terminal stop stops it.
        ::setpgid(0, 0);
        run_clock();
    }
    ASSERT_TRUE(wait_until([] { return ticks_raised->load() >= 10; }));
    ::kill(child, stop.signal_number);
    ASSERT_TRUE(wait_until([&] { return state_of(child) == 'T'; }));
    const std::uint64_t stopped_at = ticks_raised->load();
    // Stopped for 1 s: 72 ticks' worth.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Clock::time_point continued = Clock::now();
    ::kill(child, SIGCONT);
    ASSERT_TRUE(wait_until([&] { return ticks_raised->load() > stopped_at; }));
    const std::uint64_t after = ticks_raised->load();
    const auto since_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - continued).count();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::munmap(shared, sizeof(std::atomic<std::uint64_t>));
    // No more ticks than the time since the continue holds: a slow machine
    // only makes fewer.
    const std::uint64_t allowed =
        static_cast<std::uint64_t>(since_ns) / host::ticks_to_ns(1, show_divisor, host::Rounding::down) + 1;
    EXPECT_LE(after - stopped_at, allowed)
        << stop.name << ": " << after - stopped_at << " ticks within " << since_ns / 1000 << " us of the continue";
}

INSTANTIATE_TEST_SUITE_P(Stops, WallClockStop,
                         ::testing::Values(StopCase{SIGSTOP, "SIGSTOP"}, StopCase{SIGTSTP, "SIGTSTP"}),
                         [](const auto& stop) { return std::string(stop.param.name); });

}  // namespace
