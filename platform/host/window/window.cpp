// Opening the window, running the show in it and closing it. The show runs
// on a thread of its own (show_thread.cpp), the window's events and drawing
// on the thread that opened the window (events.cpp, drawing.cpp); they meet
// in the exchange (window_parts.h).
#include "platform/host/window/window.h"

#include <SDL_opengl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/host/quiet_stderr.h"
#include "platform/host/window/window_parts.h"
#include "platform/host/window/x11_errors.h"
#include "platform/pc/teletype.h"

namespace intro::host {

namespace window_parts {

Exchange exchange;
WindowSide window_side;
const SdlLibrary* sdl = nullptr;
Uint32 wake_event = 0;
// One wake-up for the window's thread at a time: pages handed over while it
// is busy replace each other, they never pile up in its event queue.
std::atomic<bool> wake_posted{false};

void wake_window() {
    if (wake_posted.exchange(true)) return;
    SDL_Event event{};
    event.type = wake_event;
    // A full queue wakes the window anyway; it draws the newest page then.
    if (sdl->SDL_PushEvent(&event) <= 0) wake_posted.store(false);
}

}  // namespace window_parts

namespace {

using namespace window_parts;

// Half the width of the picture, at 4:3.
constexpr PixelSize smallest_window{vga_width / 2, vga_width / 2 * 3 / 4};

void destroy_window() {
    destroy_textures();
    if (window_side.renderer) sdl->SDL_DestroyRenderer(window_side.renderer);
    if (window_side.window) sdl->SDL_DestroyWindow(window_side.window);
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

// Owns what open_window has taken from SDL until the window is open: any way
// out before that gives back the window, its renderer and the video.
class WindowOpening {
public:
    WindowOpening() = default;
    WindowOpening(const WindowOpening&) = delete;
    WindowOpening& operator=(const WindowOpening&) = delete;
    ~WindowOpening() {
        if (opened) return;
        destroy_window();
        sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    void keep() { opened = true; }

private:
    bool opened = false;
};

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
    WindowOpening opening;
    // When no display answers, SDL falls back to drivers that show nothing;
    // only a user who names one of them gets it.
    const std::string driver = sdl->SDL_GetCurrentVideoDriver();
    const char* const asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && (!asked || driver != asked)) {
        const char* const display = std::getenv("DISPLAY");
        reason = display ? std::string("none answered at DISPLAY=") + display : "DISPLAY is not set";
        return false;
    }
    wake_event = sdl->SDL_RegisterEvents(1);
    SDL_Rect desktop{};
    if (wake_event == static_cast<Uint32>(-1) || sdl->SDL_GetDisplayUsableBounds(0, &desktop) != 0) {
        reason = sdl->SDL_GetError();
        return false;
    }
    window_side = WindowSide{};
    window_side.player.last_motion = Clock::now();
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
    forget_handed_over_page();
    // The PC's screen before the program starts: DOS's, cleared.
    teletype_clear();
    hand_over_page();
    draw_if_due();
    if (!window_side.fault.empty()) {
        reason = window_side.fault;
        return false;
    }
    opening.keep();
    return true;
}

WindowEnd run_show_in_window(const ShowSetup& setup, void (*show)()) {
    window_side.player.seekable = setup.seekable;
    ShowEnd end = ShowEnd::over;
    std::thread show_thread([&end, setup, show] {
        end = play_show(window_show_host(), setup, show);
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
