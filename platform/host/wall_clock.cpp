#include "platform/host/wall_clock.h"

#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/pc/machine.h"
#include "platform/pc/timebase.h"

namespace intro::host {

namespace {

using Clock = std::chrono::steady_clock;

// The ticker waits in epoll for its next deadline (a timer) or for word
// from the program (an event). On Linux a wait in epoll comes back with
// EINTR when the process was stopped and continued, even where no handler
// ran (signal(7)): a sign of its own that its deadlines passed while the
// show could not move, when the stop found it waiting. Wherever the stop
// found it, the continue handler that runs on it first says so
// (keep_continue_for_the_clock).
struct Ticker {
    int epoll = -1;
    int deadline = -1;  // a timer at the next tick's deadline
    int word = -1;      // reprogrammed, stopping, resumed
    std::thread thread;
} ticker;

// Set on other threads and by signal handlers: atomics, and a write to the
// event, which is safe in a handler.
std::atomic<bool> reprogrammed{false};
std::atomic<bool> stopping{false};
std::atomic<bool> held{false};
std::atomic<bool> resumed{false};
std::atomic<bool> running{false};

sigset_t continue_signal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCONT);
    return set;
}

void send_word() {
    const std::uint64_t one = 1;
    (void)!::write(ticker.word, &one, sizeof one);
}

void note_reprogramming() {
    reprogrammed.store(true);
    send_word();
}

[[noreturn]] void cannot_keep_time(const char* what) {
    std::perror(what);
    std::abort();
}

// Once for the process, never closed: a signal handler may send word at any time.
void make_ticker_files() {
    if (ticker.epoll >= 0) return;
    ticker.epoll = ::epoll_create1(EPOLL_CLOEXEC);
    ticker.deadline = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    ticker.word = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (ticker.epoll < 0 || ticker.deadline < 0 || ticker.word < 0) cannot_keep_time("intro: the wall clock");
    for (const int file : {ticker.deadline, ticker.word}) {
        epoll_event watch{};
        watch.events = EPOLLIN;
        watch.data.fd = file;
        if (::epoll_ctl(ticker.epoll, EPOLL_CTL_ADD, file, &watch) != 0) cannot_keep_time("intro: the wall clock");
    }
}

enum class Woken { as_due, stopped };

// Until `deadline` (never, while the clock is held) or word. Says whether
// the process was stopped meanwhile.
Woken wait_for(Clock::time_point deadline, bool until_word) {
    itimerspec when{};
    if (!until_word) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
        when.it_value = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    }
    ::timerfd_settime(ticker.deadline, TFD_TIMER_ABSTIME, &when, nullptr);
    epoll_event events[2];
    const bool interrupted = ::epoll_wait(ticker.epoll, events, 2, -1) < 0 && errno == EINTR;
    std::uint64_t count = 0;
    (void)!::read(ticker.deadline, &count, sizeof count);
    (void)!::read(ticker.word, &count, sizeof count);
    return interrupted ? Woken::stopped : Woken::as_due;
}

void run_ticks() {
    const sigset_t continued = continue_signal();
    pthread_sigmask(SIG_UNBLOCK, &continued, nullptr);
    Clock::time_point base = Clock::now();
    std::uint32_t divisor = timer_divisor();
    std::uint64_t ticks = 0;
    while (!stopping.load()) {
        const Clock::time_point deadline =
            base + std::chrono::nanoseconds(ticks_to_ns(ticks + 1, divisor, Rounding::down));
        const Woken woken = wait_for(deadline, held.load());
        if (stopping.load()) break;
        if (reprogrammed.exchange(false)) {
            base = Clock::now();
            divisor = timer_divisor();
            ticks = 0;
            continue;
        }
        const Clock::time_point now = Clock::now();
        // Early: word, or a signal's handler on this thread.
        if (now < deadline) continue;
        // Between the stop handler and the stop, or the continue and its
        // handler: the next wait is for the word that resumes.
        if (held.load()) continue;
        // Stopped and continued, with or without word of it: the next tick
        // one tick period from now, not every tick the stop took at once.
        if (woken == Woken::stopped || resumed.exchange(false)) {
            base = now - std::chrono::nanoseconds(ticks_to_ns(ticks, divisor, Rounding::down));
            continue;
        }
        ++ticks;
        // The interrupt may have to wait for the main program to enable
        // interrupts, and that may be while it reprograms the timer.
        raise_timer_interrupt();
    }
}

}  // namespace

void start_wall_clock() {
    make_ticker_files();
    on_timer_reprogrammed(note_reprogramming);
    stopping.store(false);
    reprogrammed.store(false);
    held.store(false);
    resumed.store(false);
    running.store(true);
    ticker.thread = std::thread(run_ticks);
}

void hold_wall_clock() { held.store(true); }

void resume_wall_clock() {
    // Resumed first, so that the ticker never sees the hold gone without it.
    resumed.store(true);
    held.store(false);
    if (ticker.word >= 0) send_word();
}

void stop_wall_clock() {
    stopping.store(true);
    if (ticker.word >= 0) send_word();
    if (ticker.thread.joinable()) ticker.thread.join();
    running.store(false);
    on_timer_reprogrammed(nullptr);
}

void keep_continue_for_the_clock() {
    const sigset_t continued = continue_signal();
    pthread_sigmask(SIG_BLOCK, &continued, nullptr);
}

bool wall_clock_running() { return running.load(); }

}  // namespace intro::host
