// The window as the show's host (show_host.h), on the show's thread: it
// hands each finished page to the window's thread and goes on, waits on the
// exchange for a tick, a key or a request, and keeps time with the wall
// clock.
#include <signal.h>

#include <cstring>

#include "platform/host/wall_clock.h"
#include "platform/host/window/window_parts.h"
#include "platform/pc/machine.h"
#include "platform/pc/teletype.h"

namespace intro::host::window_parts {

namespace {

// The page the show's thread last handed over.
Page handed_over;

Page page_now() {
    const VgaScreen screen = vga_screen_now();
    Page page;
    std::memcpy(page.cells, screen.cells, sizeof page.cells);
    page.cursor_column = screen.cursor_column;
    page.cursor_row = screen.cursor_row;
    page.blink_enabled = screen.blink_enabled;
    return page;
}

bool same_page(const Page& a, const Page& b) {
    return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 && a.cursor_column == b.cursor_column &&
           a.cursor_row == b.cursor_row && a.blink_enabled == b.blink_enabled;
}

void console_write(const char* text) {
    teletype_write(text);
    hand_over_page();
}

// The console and the show share the one text page the window shows.
void enter_text_mode() {}

void wait_for_key() {
    std::unique_lock<std::mutex> lock(exchange.mutex);
    exchange.changed.wait(lock, [] { return exchange.closed || !exchange.keys.empty(); });
}

void wait(std::uint64_t ticks_seen) {
    std::unique_lock<std::mutex> lock(exchange.mutex);
    exchange.changed.wait(lock, [ticks_seen] {
        return exchange.closed || !exchange.keys.empty() || !exchange.requests.empty() ||
               timer_interrupts_taken() != ticks_seen;
    });
}

bool key_waiting() {
    std::lock_guard<std::mutex> lock(exchange.mutex);
    return !exchange.keys.empty();
}

std::uint8_t take_key() {
    std::lock_guard<std::mutex> lock(exchange.mutex);
    return exchange.keys.take();
}

std::optional<PlayerRequest> take_request() {
    std::lock_guard<std::mutex> lock(exchange.mutex);
    if (exchange.requests.empty()) return std::nullopt;
    const PlayerRequest request = exchange.requests.front();
    exchange.requests.pop_front();
    return request;
}

bool closed() {
    std::lock_guard<std::mutex> lock(exchange.mutex);
    return exchange.closed;
}

void note_tick() {
    { std::lock_guard<std::mutex> lock(exchange.mutex); }
    exchange.changed.notify_all();
}

// Stopped and continued (SIGSTOP, or Ctrl-Z in the terminal that started
// the window): the show goes on from where it stopped. Runs on the clock's
// ticker, before its next tick (wall_clock.h).
void continued(int) { resume_wall_clock(); }

void start_clock() {
    on_timer_interrupt(note_tick);
    ::signal(SIGCONT, continued);
    start_wall_clock();
}

void stop_clock() {
    stop_wall_clock();
    ::signal(SIGCONT, SIG_DFL);
    on_timer_interrupt(nullptr);
}

void hold_clock(bool held) {
    if (held) hold_wall_clock();
    else resume_wall_clock();
    // The bar's mark follows.
    wake_window();
}

void step_clock() { raise_timer_interrupt(); }

}  // namespace

void hand_over_page() {
    const Page now = page_now();
    if (same_page(now, handed_over)) return;
    handed_over = now;
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        exchange.page = now;
        ++exchange.page_number;
    }
    wake_window();
}

void forget_handed_over_page() { handed_over = Page{}; }

ShowHost window_show_host() {
    return {.console_write = console_write,
            .enter_text_mode = enter_text_mode,
            .show_page = hand_over_page,
            .wait_for_key = wait_for_key,
            .wait = wait,
            .key_waiting = key_waiting,
            .take_key = take_key,
            .take_request = take_request,
            .ended = closed,
            .keys_ended = closed,
            .start_clock = start_clock,
            .stop_clock = stop_clock,
            .hold_clock = hold_clock,
            .step_clock = step_clock};
}

}  // namespace intro::host::window_parts
