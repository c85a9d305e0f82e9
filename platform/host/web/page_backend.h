// The web page's backend: the DOS screen on a canvas through the BIOS
// teletype and the VGA renderer, the page's keys as DOS keyboard characters,
// and the timer raised on the page's clock (which follows the sound) or on a
// virtual clock for the test hook.
//
// The browser cannot be kept waiting, so the program's waits (key_read at
// the prompt, key_pending between ticks) hand the thread back to the page
// (page_wait) and continue when it calls again. The page draws at its own
// refresh: each finished frame is kept with the tick it shows, and the page
// draws the one whose tick is being heard.
//
// The player's requests (pause, a step, a seek) come from the page's controls
// and are served by the show's driver between passes. A seek ends this run of
// the program; the page then starts a fresh instance of it at the sought
// tick, with the prompt answered as before.
#pragma once
#include <cstdint>
#include <optional>

namespace intro::host {

// How the page starts this run: where (the address's #t= at first, the
// sought tick after a seek), the prompt's answer given in advance after a
// seek, and whether it opens paused.
struct PageStart {
    std::uint64_t tick = 0;
    std::optional<std::uint8_t> answer;
    bool paused = false;
};
// Asks the page; a moment that names no tick of the show is told to the page
// and the run starts at the beginning.
PageStart read_page_start();

// A fresh DOS screen, then the backend. `live`: the page's clock; otherwise
// the virtual clock.
void install_page_backend(bool live, const PageStart& start);
// After the program returned: keeps and records the last pass, and tells the
// page how the run ended (page_sought or page_show_ended).
void finish_page_backend();

}  // namespace intro::host

// Called by the page.
extern "C" {
// A key with a character (a Unicode code point; those without a code page
// 437 byte are ignored), or one without (its DOS scan code, read as 0 and
// the code).
void page_key_character(unsigned code_point);
void page_key_extended(unsigned scan_code);
// A request of the player: 0 pause or let go, 1 a step of one tick while
// paused, 2 a seek to `tick`. Served between passes.
void page_request(int kind, double tick);
// 1 while the player holds the show.
int page_show_paused();
// Runs the virtual clock until the pass after this tick has been recorded.
void page_run_to(double tick);
// The 4000 bytes of the text page drawn last, and the tick (its timer
// clock) of the frame that the last draw showed.
const void* page_drawn_cells();
double page_drawn_timer_clock();
// The show's position (show_position_tick) in the frame drawn last.
double page_drawn_position_tick();
// The show's map for the player's bar: its last frame, its scenes' first
// frames and names, the scene on the page after a tick's pass, a tick's show
// time in milliseconds and as "2:38.07" (which names the tick again as a
// start point), and the tick on the screen at a show time.
double page_last_tick();
int page_scene_count();
double page_scene_first_tick(int scene);
const char* page_scene_title(int scene);
int page_scene_at(double tick);
double page_time_ms(double tick);
const char* page_time_text(double tick);
double page_tick_at_ms(double ms);
// Draws the frame that shows the show at timer clock heard_clock (the page's
// clock less what the sound has not played yet) into 720x400 RGBA pixels,
// blinking at live_elapsed_ns (the virtual clock blinks at its own time).
// Returns the pixels, or null when they would not change.
const void* page_draw(double heard_clock, double live_elapsed_ns);
// When, after live_elapsed_ms, the cursor or the blinking characters turn
// next: while nothing else moves, the page draws only then.
double page_blink_turn_ms(double live_elapsed_ms);
}
