// The show in a window of its own, as the PC showed it on a VGA monitor: the
// DOS screen with the notice and the prompt, then the show, at 4:3 and sharp,
// with the window's keyboard as the PC's and the wall clock as its timer.
//
// SDL's video lives on the thread that opens the window, which then only
// handles the window's events and presents pages; the show runs on a thread
// of its own and never waits for the screen. It hands over each finished
// page in key_pending and goes on; the window draws the newest page it has
// when it is free, so a present that blocks (a compositor waiting for the
// vertical blank, a minimised window) drops pages and never holds up the
// show, its clock or its sound.
//
// Pages are drawn by the VGA renderer and scaled sharp-bilinear (layout.h):
// on a GPU through SDL's renderer in two stages; with SDL's software
// renderer, which the window also takes over a GL that rasterises on the
// processor, by sharp_scale.h into a texture of the picture's own size.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/show_host.h"

namespace intro::host {

// Opens the window at its first size (layout.h), showing a fresh DOS screen.
// False with SDL's reason when there is no display to open it on. Should
// the display go away later, the run ends at once with one line, its
// unfinished files removed and `status_if_display_lost`.
bool open_window(int status_if_display_lost, std::string& reason);

enum class WindowEnd {
    show_over,  // the show ran to its end
    user_left,  // ESC during the show, or the window closed
    failed,     // the window could no longer draw (window_fault says why)
};

// Installs the show on the window (show_host.h), on the wall clock, and runs
// `show` on a thread of its own while this thread presents its pages and
// takes its keys. Returns once the show has ended and the wall clock has
// stopped. Closing the window ends the show (at the prompt with "0").
WindowEnd run_show_in_window(const ShowSetup& setup, void (*show)());

// After a show that ran to its end: the last page stays (the cursor still
// blinking) until a key is pressed or the window is closed.
void hold_last_page();

// What stopped the window drawing, when the show ended as failed.
std::string window_fault();

void close_window();

}  // namespace intro::host
