#include "platform/host/window/window.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/host/quiet_stderr.h"
#include "platform/host/sdl_library.h"
#include "platform/host/show_host.h"
#include "platform/host/wall_clock.h"
#include "platform/host/window/keys.h"
#include "platform/host/window/layout.h"
#include "platform/host/window/sharp_scale.h"
#include "platform/host/window/x11_errors.h"
#include "platform/pc/machine.h"
#include "platform/pc/teletype.h"
#include "platform/pc/vga_text.h"

namespace intro::host {

namespace {

using Clock = std::chrono::steady_clock;

// Half the width of the picture, at 4:3.
constexpr PixelSize smallest_window{vga_width / 2, vga_width / 2 * 3 / 4};

// A page as the card shows it: the cells, the cursor, the blink.
struct Page {
    TextCell cells[text_cells]{};
    int cursor_column = -1;
    int cursor_row = -1;
    bool blink_enabled = true;
    VgaScreen screen() const { return {cells, cursor_column, cursor_row, blink_enabled}; }
};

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

// What the show's thread and the window's thread hand each other.
struct Exchange {
    std::mutex mutex;
    std::condition_variable changed;  // a key, a tick, the window closed
    Page page;                        // the newest finished page
    std::uint64_t page_number = 0;    // rises with every page handed over
    KeyboardBuffer keys;
    std::deque<PlayerRequest> requests;  // from the player's controls
    bool closed = false;  // by the user, or because the window cannot draw
    bool show_over = false;
} exchange;

// One wake-up for the window's thread at a time: pages handed over while it
// is busy replace each other, they never pile up in its event queue.
std::atomic<bool> wake_posted{false};
Uint32 wake_event = 0;

// The show's thread's own: the page it last handed over.
Page handed_over;

// The window's thread's own.
struct WindowSide {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* page_texture = nullptr;  // the renderer's pixels: 720x400, or scaled here to the place
    SDL_Texture* sharp = nullptr;         // the nearest-neighbour stage, scaled linearly to the picture's place
    PixelSize page_size{};
    PixelSize sharp_size{};
    // A renderer without a GPU gets its pixels already scaled.
    bool scale_here = false;
    SharpScaler scaler;
    std::vector<std::uint32_t> picture;  // 720x400, allocated when the window opens
    VgaColours32 colours = vga_colours_xrgb8888();
    Clock::time_point opened;
    Page page;  // the newest page taken
    std::uint64_t page_drawn = 0;
    VgaPhase phase_drawn{};
    bool must_draw = true;
    bool minimised = false;
    std::string fault;
} window_side;

// SDL, loaded when the window opens (sdl_library.h).
const SdlLibrary* sdl = nullptr;

void wake_window() {
    if (wake_posted.exchange(true)) return;
    SDL_Event event{};
    event.type = wake_event;
    // A full queue wakes the window anyway; it draws the newest page then.
    if (sdl->SDL_PushEvent(&event) <= 0) wake_posted.store(false);
}

// Hands the page over when it differs from the one last handed over.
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

// The show's host, on the show's thread.

void window_console_write(const char* text) {
    teletype_write(text);
    hand_over_page();
}

// The console and the show share the one text page the window shows.
void window_enter_text_mode() {}

void window_wait_for_key() {
    std::unique_lock<std::mutex> lock(exchange.mutex);
    exchange.changed.wait(lock, [] { return exchange.closed || !exchange.keys.empty(); });
}

void window_wait(std::uint64_t ticks_seen) {
    std::unique_lock<std::mutex> lock(exchange.mutex);
    exchange.changed.wait(lock, [ticks_seen] {
        return exchange.closed || !exchange.keys.empty() || !exchange.requests.empty() ||
               timer_interrupts_taken() != ticks_seen;
    });
}

std::optional<PlayerRequest> window_take_request() {
    std::lock_guard<std::mutex> lock(exchange.mutex);
    if (exchange.requests.empty()) return std::nullopt;
    const PlayerRequest request = exchange.requests.front();
    exchange.requests.pop_front();
    return request;
}

void hold_clock(bool held) {
    if (held) hold_wall_clock();
    else resume_wall_clock();
}

void step_clock() { raise_timer_interrupt(); }

bool window_key_waiting() {
    std::lock_guard<std::mutex> lock(exchange.mutex);
    return !exchange.keys.empty();
}

std::uint8_t window_take_key() {
    std::lock_guard<std::mutex> lock(exchange.mutex);
    return exchange.keys.take();
}

bool window_closed() {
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

// The window, on the thread that opened it.

void leave() {
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        exchange.closed = true;
    }
    exchange.changed.notify_all();
}

void press(Keystroke keystroke) {
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        exchange.keys.push(keystroke);
    }
    exchange.changed.notify_all();
}

std::uint64_t ns_since_opened() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - window_side.opened).count());
}

// Milliseconds until the cursor next turns on or off.
int ms_until_blink_turns() {
    const std::uint64_t now_ns = ns_since_opened();
    const std::uint64_t wait_ns = vga_next_blink_turn_ns(now_ns) - now_ns;
    return static_cast<int>(std::max<std::uint64_t>(1, (wait_ns + 999'999) / 1'000'000));
}

// A texture of this size, made anew when the size changes.
bool texture_of_size(SDL_Texture*& texture, PixelSize& made, PixelSize size, int access, SDL_ScaleMode scaling) {
    if (texture && made == size) return true;
    if (texture) sdl->SDL_DestroyTexture(texture);
    texture = sdl->SDL_CreateTexture(window_side.renderer, SDL_PIXELFORMAT_XRGB8888, access, size.width, size.height);
    made = size;
    return texture && sdl->SDL_SetTextureScaleMode(texture, scaling) == 0;
}

// The GPU's way: the page into a 720x400 texture, nearest up to the whole
// multiple, linear down into its place.
bool fill_on_gpu(VgaPhase phase, const PixelRect& place, SDL_Texture*& shown) {
    SDL_Renderer* renderer = window_side.renderer;
    if (!texture_of_size(window_side.page_texture, window_side.page_size, {vga_width, vga_height},
                         SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeNearest) ||
        !texture_of_size(window_side.sharp, window_side.sharp_size, sharp_stage_size({place.width, place.height}),
                         SDL_TEXTUREACCESS_TARGET, SDL_ScaleModeLinear))
        return false;
    void* pixels = nullptr;
    int pitch_bytes = 0;
    if (sdl->SDL_LockTexture(window_side.page_texture, nullptr, &pixels, &pitch_bytes) != 0) return false;
    render_vga_32(window_side.page.screen(), phase, window_side.colours, pixels,
                  static_cast<std::size_t>(pitch_bytes));
    sdl->SDL_UnlockTexture(window_side.page_texture);
    if (sdl->SDL_SetRenderTarget(renderer, window_side.sharp) != 0 ||
        sdl->SDL_RenderCopy(renderer, window_side.page_texture, nullptr, nullptr) != 0 ||
        sdl->SDL_SetRenderTarget(renderer, nullptr) != 0)
        return false;
    shown = window_side.sharp;
    return true;
}

// Without a GPU: the page scaled here straight into a texture of its place.
bool fill_here(VgaPhase phase, const PixelRect& place, SDL_Texture*& shown) {
    const PixelSize size{place.width, place.height};
    if (!texture_of_size(window_side.page_texture, window_side.page_size, size, SDL_TEXTUREACCESS_STREAMING,
                         SDL_ScaleModeNearest))
        return false;
    window_side.scaler.set_place(size);
    render_vga_32(window_side.page.screen(), phase, window_side.colours, window_side.picture.data(),
                  vga_width * sizeof(std::uint32_t));
    void* pixels = nullptr;
    int pitch_bytes = 0;
    if (sdl->SDL_LockTexture(window_side.page_texture, nullptr, &pixels, &pitch_bytes) != 0) return false;
    window_side.scaler.scale(window_side.picture.data(), pixels, static_cast<std::size_t>(pitch_bytes));
    sdl->SDL_UnlockTexture(window_side.page_texture);
    shown = window_side.page_texture;
    return true;
}

// The page at 4:3 in the middle of the window, black around it.
bool draw(VgaPhase phase) {
    SDL_Renderer* renderer = window_side.renderer;
    PixelSize output{};
    if (sdl->SDL_GetRendererOutputSize(renderer, &output.width, &output.height) != 0) return false;
    const PixelRect place = picture_rect(output);
    SDL_Texture* shown = nullptr;
    if (!(window_side.scale_here ? fill_here(phase, place, shown) : fill_on_gpu(phase, place, shown))) return false;
    const SDL_Rect target{place.x, place.y, place.width, place.height};
    if (sdl->SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255) != 0 || sdl->SDL_RenderClear(renderer) != 0 ||
        sdl->SDL_RenderCopy(renderer, shown, nullptr, &target) != 0)
        return false;
    sdl->SDL_RenderPresent(renderer);
    return true;
}

// Draws when there is a newer page, the blink has turned or the window
// needs it; a window that cannot draw any more ends the show.
void draw_if_due() {
    if (!window_side.fault.empty() || window_side.minimised) return;
    std::uint64_t newest = 0;
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        newest = exchange.page_number;
        if (newest != window_side.page_drawn) window_side.page = exchange.page;
    }
    const VgaPhase phase = vga_phase_at(ns_since_opened());
    if (!window_side.must_draw && newest == window_side.page_drawn &&
        phase.cursor_lit == window_side.phase_drawn.cursor_lit &&
        phase.characters_lit == window_side.phase_drawn.characters_lit)
        return;
    if (!draw(phase)) {
        window_side.fault = std::string("the window cannot draw: ") + sdl->SDL_GetError();
        leave();
        return;
    }
    window_side.page_drawn = newest;
    window_side.phase_drawn = phase;
    window_side.must_draw = false;
}

void switch_fullscreen() {
    const bool fullscreen = (sdl->SDL_GetWindowFlags(window_side.window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (sdl->SDL_SetWindowFullscreen(window_side.window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        std::fprintf(stderr, "intro: cannot switch the window %s: %s\n", fullscreen ? "back" : "to the full screen",
                     sdl->SDL_GetError());
        return;
    }
    sdl->SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
    window_side.must_draw = true;
}

void handle(const SDL_Event& event) {
    if (event.type == wake_event) {
        wake_posted.store(false);
        return;
    }
    switch (event.type) {
        case SDL_QUIT: leave(); break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: leave(); break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: window_side.minimised = true; break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    window_side.minimised = false;
                    window_side.must_draw = true;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED: window_side.must_draw = true; break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
            if (is_fullscreen_key(event.key.keysym.sym, event.key.keysym.mod)) {
                if (!event.key.repeat) switch_fullscreen();
            } else if (const auto keystroke = keystroke_for_key(event.key.keysym.sym, event.key.keysym.mod)) {
                press(*keystroke);
            }
            break;
        case SDL_TEXTINPUT:
            for (const char character : typed_text_to_cp437(event.text.text))
                press({static_cast<std::uint8_t>(character), 0});
            break;
        case SDL_RENDER_TARGETS_RESET: window_side.must_draw = true; break;
        case SDL_RENDER_DEVICE_RESET:
            // Every texture is lost with the device; the next draw makes them anew.
            window_side.page_size = {};
            window_side.sharp_size = {};
            window_side.must_draw = true;
            break;
        default: break;
    }
}

// Handles the window's events and draws until `done` says so.
void serve_window(bool (*done)()) {
    while (!done()) {
        SDL_Event event;
        if (sdl->SDL_WaitEventTimeout(&event, ms_until_blink_turns())) {
            handle(event);
            while (sdl->SDL_PollEvent(&event)) handle(event);
        }
        draw_if_due();
        if (window_side.fault.empty() && !x11_fault().empty()) {
            window_side.fault = x11_fault();
            leave();
        }
    }
}

void destroy_window() {
    if (window_side.sharp) sdl->SDL_DestroyTexture(window_side.sharp);
    if (window_side.page_texture) sdl->SDL_DestroyTexture(window_side.page_texture);
    if (window_side.renderer) sdl->SDL_DestroyRenderer(window_side.renderer);
    if (window_side.window) sdl->SDL_DestroyWindow(window_side.window);
    window_side.sharp = nullptr;
    window_side.page_texture = nullptr;
    window_side.renderer = nullptr;
    window_side.window = nullptr;
}

// Hidden until its renderer is settled.
void make_window(PixelSize size, Uint32 renderer_flags) {
    window_side.window =
        sdl->SDL_CreateWindow("intro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (window_side.window) window_side.renderer = sdl->SDL_CreateRenderer(window_side.window, -1, renderer_flags);
}

// Whether SDL chose a GL that rasterises on the processor (Mesa's llvmpipe
// or softpipe, where no GPU is): SDL's software renderer with the scaling
// done here costs a small part of what that GL does with the same pictures.
bool rasterises_on_processor(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (sdl->SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    // The renderer's GL context is current on this thread once it is made.
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    const auto get_string = reinterpret_cast<GetString>(sdl->SDL_GL_GetProcAddress("glGetString"));
    const auto* name = get_string ? reinterpret_cast<const char*>(get_string(GL_RENDERER)) : nullptr;
    if (!name) return false;
    const std::string gl_renderer = name;
    for (const char* rasteriser : {"llvmpipe", "softpipe", "swrast"})
        if (gl_renderer.find(rasteriser) != std::string::npos) return true;
    return false;
}

}  // namespace

bool open_window(int status_if_display_lost, std::string& reason) {
    sdl = sdl_library(reason);
    if (!sdl) return false;
    sdl->SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    handle_x11_errors(status_if_display_lost);
    bool started = false;
    {
        // Display libraries that find nothing say so on stderr (libwayland
        // without XDG_RUNTIME_DIR); the caller says it in one line.
        const QuietStderr quiet;
        started = sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (!started) {
        reason = sdl->SDL_GetError();
        return false;
    }
    // When no display answers, SDL falls back to drivers that show nothing;
    // only a user who names one of them gets it.
    const std::string driver = sdl->SDL_GetCurrentVideoDriver();
    const char* const asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && (!asked || driver != asked)) {
        const char* const display = std::getenv("DISPLAY");
        reason = display ? std::string("none answered at DISPLAY=") + display : "DISPLAY is not set";
        sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    wake_event = sdl->SDL_RegisterEvents(1);
    SDL_Rect desktop{};
    if (wake_event == static_cast<Uint32>(-1) || sdl->SDL_GetDisplayUsableBounds(0, &desktop) != 0) {
        reason = sdl->SDL_GetError();
        sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    window_side = WindowSide{};
    window_side.picture.resize(std::size_t{vga_width} * vga_height);
    const PixelSize size = first_window_size({desktop.w, desktop.h});
    // SDL's software renderer draws into the display's own framebuffer
    // (shared memory on X11), not through a GL texture.
    sdl->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    make_window(size, SDL_RENDERER_TARGETTEXTURE);
    if (window_side.renderer && !std::getenv("SDL_RENDER_DRIVER") && rasterises_on_processor(window_side.renderer)) {
        destroy_window();
        make_window(size, SDL_RENDERER_SOFTWARE);
    }
    SDL_RendererInfo renderer_info{};
    if (!window_side.renderer || sdl->SDL_GetRendererInfo(window_side.renderer, &renderer_info) != 0) {
        reason = sdl->SDL_GetError();
        destroy_window();
        sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    window_side.scale_here = (renderer_info.flags & SDL_RENDERER_SOFTWARE) != 0;
    sdl->SDL_ShowWindow(window_side.window);
    // Presents wait for the vertical blank where the driver can; only this
    // thread waits, and it takes the newest page when it is done.
    sdl->SDL_RenderSetVSync(window_side.renderer, 1);
    sdl->SDL_SetWindowMinimumSize(window_side.window, smallest_window.width, smallest_window.height);
    window_side.opened = Clock::now();
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        exchange.keys.clear();
        exchange.closed = false;
        exchange.show_over = false;
    }
    handed_over = Page{};
    // The PC's screen before the program starts: DOS's, cleared.
    teletype_clear();
    hand_over_page();
    draw_if_due();
    if (!window_side.fault.empty()) {
        reason = window_side.fault;
        destroy_window();
        sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

WindowEnd run_show_in_window(const ShowSetup& setup, void (*show)()) {
    const ShowHost window{.console_write = window_console_write,
                          .enter_text_mode = window_enter_text_mode,
                          .show_page = hand_over_page,
                          .wait_for_key = window_wait_for_key,
                          .wait = window_wait,
                          .key_waiting = window_key_waiting,
                          .take_key = window_take_key,
                          .take_request = window_take_request,
                          .ended = window_closed,
                          .keys_ended = window_closed,
                          .start_clock = start_clock,
                          .stop_clock = stop_clock,
                          .hold_clock = hold_clock,
                          .step_clock = step_clock};
    install_show(window, setup);
    ShowEnd end = ShowEnd::over;
    std::thread show_thread([show, &end] {
        show();
        end = finish_show();
        {
            std::lock_guard<std::mutex> lock(exchange.mutex);
            exchange.show_over = true;
        }
        wake_window();
    });
    serve_window([] {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        return exchange.show_over;
    });
    show_thread.join();
    if (!window_side.fault.empty()) return WindowEnd::failed;
    return end == ShowEnd::over ? WindowEnd::show_over : WindowEnd::user_left;
}

void hold_last_page() {
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        exchange.keys.clear();
    }
    serve_window([] {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        return exchange.closed || !exchange.keys.empty();
    });
}

std::string window_fault() { return window_side.fault; }

void close_window() {
    destroy_window();
    sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last of SDL (the speakers close before): what video started
    // beside itself, such as its D-Bus connection, goes only with SDL_Quit.
    sdl->SDL_Quit();
}

}  // namespace intro::host
