// What the window's files share: the page the show's thread hands the
// window's thread, what each thread keeps of its own, and SDL. Each file is
// one concern: show_thread.cpp the show's host on its thread, drawing.cpp
// the picture, the bar and the blink, events.cpp the window's events and the
// player's controls, window.cpp opening, running and closing it all.
#pragma once
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/sdl_library.h"
#include "platform/host/show_host.h"
#include "platform/host/window/keys.h"
#include "platform/host/window/layout.h"
#include "platform/host/window/sharp_scale.h"
#include "platform/pc/vga_text.h"
#include "platform/video.h"

namespace intro::host::window_parts {

using Clock = std::chrono::steady_clock;

// A page as the card shows it: the cells, the cursor, the blink.
struct Page {
    TextCell cells[text_cells]{};
    int cursor_column = -1;
    int cursor_row = -1;
    bool blink_enabled = true;
    VgaScreen screen() const { return {cells, cursor_column, cursor_row, blink_enabled}; }
};

// What the show's thread and the window's thread hand each other.
struct Exchange {
    std::mutex mutex;
    std::condition_variable changed;  // a key, a request, a tick, the window closed
    Page page;                        // the newest finished page
    std::uint64_t page_number = 0;    // rises with every page handed over
    KeyboardBuffer keys;
    std::deque<PlayerRequest> requests;  // from the player's controls
    bool closed = false;                 // by the user, or because the window cannot draw
    bool show_over = false;
};
extern Exchange exchange;

// The player's controls, the window's thread's own.
struct PlayerControls {
    bool seekable = false;
    bool bar_shown = false;
    Clock::time_point last_motion;
    std::optional<int> pointer_x;  // over the bar, in the renderer's pixels
    bool dragging = false;
    int title_scene = -1;  // the scene the window's title names
};

// The window's thread's own.
struct WindowSide {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* page_texture = nullptr;  // the renderer's pixels: 720x400, or scaled here to the place
    SDL_Texture* sharp = nullptr;         // the nearest-neighbour stage, scaled linearly to the picture's place
    SDL_Texture* bar = nullptr;           // the player's bar, blended over the picture
    PixelSize page_size{};
    PixelSize sharp_size{};
    PixelSize bar_size{};
    // A renderer without a GPU gets its pixels already scaled.
    bool scale_here = false;
    SharpScaler scaler;
    std::vector<std::uint32_t> picture;  // 720x400, allocated when the window opens
    VgaColours32 colours = vga_colours_xrgb8888();
    Clock::time_point opened;
    Page page;  // the newest page taken
    std::uint64_t page_drawn = 0;
    VgaPhase phase_drawn{};
    std::string bar_drawn;  // what the bar showed when last drawn
    bool must_draw = true;
    bool minimised = false;
    PlayerControls player;
    std::string fault;
};
extern WindowSide window_side;

// SDL, loaded when the window opens (sdl_library.h).
extern const SdlLibrary* sdl;
// Wakes the window's thread: a page was handed over, the show is over.
extern Uint32 wake_event;
extern std::atomic<bool> wake_posted;
void wake_window();

// show_thread.cpp
ShowHost window_show_host();
// Hands the page over when it differs from the one last handed over.
void hand_over_page();
void forget_handed_over_page();

// drawing.cpp
void draw_if_due();
// Milliseconds until the cursor next turns on or off.
int ms_until_blink_turns();
// Every texture made anew at the next draw (after a device reset).
void forget_textures();
void destroy_textures();

// events.cpp
// Handles the window's events and draws until `done` says so.
void serve_window(bool (*done)());
// The window is gone for the show: closed by the user, or unable to draw.
void leave();

}  // namespace intro::host::window_parts
