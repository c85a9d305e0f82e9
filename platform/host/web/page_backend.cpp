#include "platform/host/web/page_backend.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "core/scene_clock.h"
#include "platform/host/cp437.h"
#include "platform/host/page_hash.h"
#include "platform/host/show_host.h"
#include "platform/host/web/page_imports.h"
#include "platform/host/web/page_sound.h"
#include "platform/pc/machine.h"
#include "platform/pc/teletype.h"
#include "platform/pc/timebase.h"
#include "platform/pc/vga_text.h"
#include "platform/video.h"

namespace intro::host {

namespace {

// The page gets the thread back at least this often, however far behind the
// show is, so that it keeps drawing and taking keys.
constexpr double longest_busy_ms = 40;
// A longer stall (a hidden tab whose timers the browser slowed down, a
// machine that slept) is not caught up on: the show pauses for it.
constexpr std::uint64_t longest_catch_up_ms = 2000;
constexpr auto longest_catch_up_timer_clocks =
    static_cast<double>(ns_to_timer_clocks(longest_catch_up_ms * 1'000'000, Rounding::down));

// A finished frame and the tick it shows, for the page to draw when that tick
// is heard. The sound runs behind the show by the page's lead, which grows
// up to a second on a slow machine, so more than a second of frames is kept.
struct KeptFrame {
    TextCell cells[text_cells];
    VgaScreen screen;  // cursor and blink state of the frame; cells point above
    std::uint64_t timer_clock;
};
constexpr std::size_t frames_kept = 128;

struct PageState {
    bool live = true;
    std::deque<std::uint8_t> keys;
    double last_yield_ms = 0;
    double target_tick = -1;  // the virtual clock runs while below it
    std::array<KeptFrame, frames_kept> kept;
    std::uint64_t frames_kept_so_far = 0;
    // What the pixels show now, to skip drawing the same again.
    TextCell drawn_cells[text_cells];
    VgaScreen drawn_screen{};
    VgaPhase drawn_phase{};
    std::uint64_t drawn_timer_clock = 0;
    bool drawn = false;
} state;

std::uint32_t pixels[vga_width * vga_height];

void yield_to_page(double timeout_ms) {
    page_wait(timeout_ms);
    state.last_yield_ms = emscripten_get_now();
}

void keep_frame() {
    KeptFrame& frame = state.kept[state.frames_kept_so_far % frames_kept];
    std::copy(text_memory, text_memory + text_cells, frame.cells);
    frame.screen = vga_screen_now();
    frame.screen.cells = frame.cells;
    frame.timer_clock = timer_clock_at_last_interrupt();
    ++state.frames_kept_so_far;
}

// The newest kept frame whose tick has been heard, else the oldest kept.
const KeptFrame* frame_heard_at(double heard_clock) {
    if (state.frames_kept_so_far == 0) return nullptr;
    const std::uint64_t oldest =
        state.frames_kept_so_far > frames_kept ? state.frames_kept_so_far - frames_kept : 0;
    for (std::uint64_t index = state.frames_kept_so_far; index-- > oldest;) {
        const KeptFrame& frame = state.kept[index % frames_kept];
        if (static_cast<double>(frame.timer_clock) <= heard_clock) return &frame;
    }
    return &state.kept[oldest % frames_kept];
}

void record_pass() {
    const std::uint64_t hash = text_page_hash();
    page_record_pass(static_cast<double>(timer_interrupts_taken()), timer_ticks.load(), scene_index, scene_beat,
                     static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(hash));
}

void page_console_write(const char* text) { teletype_write(text); }

// The console and the show share the one text page the canvas shows.
void page_enter_text_mode() {}

bool page_key_waiting() { return !state.keys.empty(); }

std::uint8_t page_take_key() {
    const std::uint8_t key = state.keys.front();
    state.keys.pop_front();
    return key;
}

void hand_back_if_busy() {
    if (emscripten_get_now() - state.last_yield_ms > longest_busy_ms) yield_to_page(0);
}

// The page's clock follows its sound, which starts with the answer's gesture.
void start_clock() {
    while (!page_clock_ready()) yield_to_page(10);
    page_clock_start(static_cast<double>(timer_clock_at_last_interrupt()));
}

double next_tick_clock() { return static_cast<double>(timer_clock_at_last_interrupt() + timer_divisor()); }

// Raises every tick that the page's clock has passed, handing the thread back
// between ticks when none is due.
void live_wait(std::uint64_t) {
    for (;;) {
        double now = page_clock_now();
        if (now - next_tick_clock() > longest_catch_up_timer_clocks) {
            page_clock_drop(now - next_tick_clock());
            now = next_tick_clock();
        }
        bool raised = false;
        while (next_tick_clock() <= now && raise_timer_interrupt()) raised = true;
        flush_page_sound();
        if (raised || !state.keys.empty()) {
            hand_back_if_busy();
            return;
        }
        const auto clocks_to_wait = static_cast<std::uint64_t>(std::ceil(next_tick_clock() - now));
        yield_to_page(static_cast<double>(timer_clocks_to_ns(clocks_to_wait, Rounding::up)) / 1e6);
    }
}

// The virtual clock of the test hook: one tick a pass, standing at the
// target tick until it moves. Keys typed while it stands are handled with
// the next tick.
void virtual_wait(std::uint64_t) {
    const auto tick = static_cast<double>(timer_interrupts_taken());
    if (tick >= state.target_tick) {
        keep_frame();
        page_paused(tick);
        while (tick >= state.target_tick) yield_to_page(-1);
    }
    raise_timer_interrupt();
    flush_page_sound();
    hand_back_if_busy();
}

void wait_for_key() { yield_to_page(-1); }

bool never() { return false; }
void nothing() {}
std::optional<PlayerRequest> no_request() { return std::nullopt; }
void hold_clock(bool) {}

// Whether the pixels already show this screen in this phase.
bool drawn_already(const VgaScreen& screen, VgaPhase phase) {
    const VgaScreen& drawn = state.drawn_screen;
    return state.drawn && screen.cursor_column == drawn.cursor_column && screen.cursor_row == drawn.cursor_row &&
           screen.blink_enabled == drawn.blink_enabled && phase.cursor_lit == state.drawn_phase.cursor_lit &&
           phase.characters_lit == state.drawn_phase.characters_lit &&
           std::memcmp(screen.cells, state.drawn_cells, sizeof state.drawn_cells) == 0;
}

}  // namespace

void install_page_backend(bool live) {
    state.live = live;
    state.last_yield_ms = emscripten_get_now();
    teletype_clear();
    const ShowHost page{.console_write = page_console_write,
                        .enter_text_mode = page_enter_text_mode,
                        .show_page = live ? keep_frame : record_pass,
                        .wait_for_key = wait_for_key,
                        .wait = live ? live_wait : virtual_wait,
                        .key_waiting = page_key_waiting,
                        .take_key = page_take_key,
                        .take_request = no_request,
                        .ended = never,
                        .keys_ended = never,
                        .start_clock = live ? start_clock : nothing,
                        .stop_clock = nothing,
                        .hold_clock = hold_clock,
                        .step_clock = nothing};
    install_show(page, {});
}

void finish_page_backend() {
    finish_show();
    flush_page_sound();
    keep_frame();
}

}  // namespace intro::host

using namespace intro;
using namespace intro::host;

extern "C" {

EMSCRIPTEN_KEEPALIVE void page_key_character(unsigned code_point) {
    if (code_point < 0x80) {
        state.keys.push_back(static_cast<std::uint8_t>(code_point));
        return;
    }
    std::string utf8;
    if (code_point < 0x800) {
        utf8 = {static_cast<char>(0xC0 | code_point >> 6), static_cast<char>(0x80 | (code_point & 0x3F))};
    } else if (code_point < 0x10000) {
        utf8 = {static_cast<char>(0xE0 | code_point >> 12), static_cast<char>(0x80 | (code_point >> 6 & 0x3F)),
                static_cast<char>(0x80 | (code_point & 0x3F))};
    }
    std::uint8_t byte = 0;
    if (utf8_to_cp437(utf8, byte)) state.keys.push_back(byte);
}

EMSCRIPTEN_KEEPALIVE void page_key_extended(unsigned scan_code) {
    state.keys.push_back(0);
    state.keys.push_back(static_cast<std::uint8_t>(scan_code));
}

EMSCRIPTEN_KEEPALIVE void page_run_to(double tick) { state.target_tick = tick; }

EMSCRIPTEN_KEEPALIVE const void* page_drawn_cells() { return state.drawn_cells; }

EMSCRIPTEN_KEEPALIVE double page_drawn_timer_clock() { return static_cast<double>(state.drawn_timer_clock); }

EMSCRIPTEN_KEEPALIVE const void* page_draw(double heard_clock, double live_elapsed_ns) {
    const KeptFrame* frame = frame_heard_at(heard_clock);
    const VgaScreen screen = frame ? frame->screen : vga_screen_now();
    const std::uint64_t elapsed_ns = state.live || !frame
                                         ? static_cast<std::uint64_t>(std::max(0.0, live_elapsed_ns))
                                         : timer_clocks_to_ns(frame->timer_clock, Rounding::down);
    const VgaPhase phase = vga_phase_at(elapsed_ns);
    state.drawn_timer_clock = frame ? frame->timer_clock : timer_clock_at_last_interrupt();
    if (drawn_already(screen, phase)) return nullptr;
    std::copy(screen.cells, screen.cells + text_cells, state.drawn_cells);
    state.drawn_screen = screen;
    state.drawn_phase = phase;
    state.drawn = true;
    render_vga_32(screen, phase, vga_colours_rgba_bytes(), pixels, vga_width * sizeof pixels[0]);
    return pixels;
}

}
