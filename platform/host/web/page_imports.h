// What the page's script (page.js, through library.js) does for the program:
// the waiting, the clock, the sound output and the test hook's records.
#pragma once
#include <cstdint>

extern "C" {

// Gives the browser the thread until a key arrives or timeout_ms passes
// (negative: until a key, or the test hook's next target). The program's
// stack is unwound meanwhile and rewound after.
void page_wait(double timeout_ms);

// 1: the page plays the show on its clock; 0: on the virtual clock, one tick
// per main-loop pass, as far as the test hook asks.
int page_live();

// Where this run starts, written as a start point is ("1:42", "t7000",
// "scene3") into `where` (at most `size` bytes, no NUL): the address's #t= at
// first, the sought tick after a seek. Returns its length; 0 for the start.
int page_start_where(char* where, int size);
// That moment names no tick of the show: why (the run starts at 0).
void page_start_refused(const char* complaint);
// The prompt's answer given in advance ('0' or '1'; after a seek, the first
// run's), or -1 to ask.
int page_sound_answer();
// 1: the run opens paused at its start point (a seek made while paused).
int page_start_paused();

// The page's clock, in timer input clocks. Not ready while the sound it will
// follow is still being set up.
int page_clock_ready();
// Starts it at this timer clock: the show's time from here on. On the
// virtual clock: the show has reached its start point.
void page_clock_start(double timer_clock);
// Where the show should be now.
double page_clock_now();
// A stall too long to catch up on: the clock goes back by this much, so the
// show pauses for it instead of rushing.
void page_clock_drop(double timer_clocks);
// The player holds the clock (no tick falls due; the picture holds) or lets
// it go, its time going on from where it stood. While held, a step moves it
// on by one tick's timer clocks.
void page_clock_hold(int held);
void page_clock_step(double timer_clocks);
// The sound faded out and held silent, or faded in again where it stopped.
void page_sound_hold(int held);

// Chip samples for the speakers (live) or for the test hook's check
// (virtual): `count` 16-bit samples from chip sample `first_sample`, counted
// from power-on.
void page_play_samples(const std::int16_t* samples, std::uint32_t count, double first_sample);

// One main-loop pass on the virtual clock, as the headless run's --hashes
// line: tick, timer_ticks, scene_index, scene_beat and the text page's hash
// (high and low 32 bits).
void page_record_pass(double tick, unsigned timer_ticks, unsigned scene_index, unsigned scene_beat,
                      std::uint32_t hash_high, std::uint32_t hash_low);
// The virtual clock stopped at the test hook's target tick.
void page_paused(double tick);
// The program has returned to the system: the show has ended.
void page_show_ended();
// The program has returned for a seek: the page starts it again at `tick`,
// paused when it was.
void page_sought(double tick, int paused);
}
