// Raises the timer interrupt at absolute wall-clock deadlines, on a thread
// of its own, as the interval timer does on the PC.
#pragma once

namespace intro::host {

// Starts at power-on rate; follows every divisor the program writes. The
// deadline of tick k after a reprogramming is computed from that moment, so
// ticks never drift however late one is taken.
void start_wall_clock();
void stop_wall_clock();

// While the show is stopped its ticks do not fall due: the clock resumes
// one tick after the continue, and the show goes on from the picture it
// stopped at instead of racing through the ticks it missed. A stop that
// the program is not told of (SIGSTOP) the clock sees for itself; for
// Ctrl-Z the terminal holds it just before the stop and resumes it on the
// continue. Both are safe in a signal handler.
void hold_wall_clock();
void resume_wall_clock();

// The clock's ticker is the one thread that takes SIGCONT while it runs, so
// that a continue handler has resumed the clock before the ticker raises
// another tick, wherever the stop found it. Called first thing in main: it
// blocks SIGCONT in that thread, and so in every thread started after it.
void keep_continue_for_the_clock();
// While the clock runs; a thread that waits for anything else meanwhile
// (the prompt, on the way to a start point) may take SIGCONT only when not.
bool wall_clock_running();

}  // namespace intro::host
