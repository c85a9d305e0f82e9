// The window's events, on the window's thread: the keyboard as the PC's,
// the full screen, the window closed, and the player's controls (the Pause
// key, the bar under the mouse), each handed to the show's thread as a key or
// a request.
#include <algorithm>
#include <cstdio>

#include "platform/host/show_clock.h"
#include "platform/host/window/player_bar.h"
#include "platform/host/window/window_parts.h"
#include "platform/host/window/x11_errors.h"

namespace intro::host::window_parts {

namespace {

// The bar hides this long after the mouse last moved.
constexpr auto bar_lingers = std::chrono::milliseconds(2500);

void press(Keystroke keystroke) {
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        exchange.keys.push(keystroke);
    }
    exchange.changed.notify_all();
}

void request(PlayerRequest player_request) {
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        exchange.requests.push_back(player_request);
    }
    exchange.changed.notify_all();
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

bool fullscreen() { return (sdl->SDL_GetWindowFlags(window_side.window) & SDL_WINDOW_FULLSCREEN) != 0; }

// The renderer's pixels, which the bar is laid out in, under the mouse's
// window coordinates (they differ on a screen with more pixels a point).
PixelSize output_size() {
    PixelSize output{};
    sdl->SDL_GetRendererOutputSize(window_side.renderer, &output.width, &output.height);
    return output;
}

int output_x(int window_x, int window_y, int& y) {
    PixelSize points{};
    sdl->SDL_GetWindowSize(window_side.window, &points.width, &points.height);
    const PixelSize output = output_size();
    y = points.height > 0 ? window_y * output.height / points.height : window_y;
    return points.width > 0 ? window_x * output.width / points.width : window_x;
}

void show_bar(bool shown) {
    PlayerControls& player = window_side.player;
    player.bar_shown = shown;
    if (!shown) player.pointer_x.reset();
    // In the full screen the pointer shows only with the bar.
    if (fullscreen()) sdl->SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void mouse_moved(int window_x, int window_y) {
    PlayerControls& player = window_side.player;
    int y = 0;
    const int x = output_x(window_x, window_y, y);
    player.last_motion = Clock::now();
    show_bar(true);
    const PlayerBarLayout layout = player_bar_layout(output_size());
    const bool on_track = y >= layout.band.y && !(x < layout.button.x + layout.button.width && y >= layout.button.y);
    if (player.dragging || on_track) player.pointer_x = x;
    else player.pointer_x.reset();
}

// A press on the bar: its mark pauses and lets go, the track seeks where
// the button is let go.
void mouse_pressed(int window_x, int window_y) {
    PlayerControls& player = window_side.player;
    int y = 0;
    const int x = output_x(window_x, window_y, y);
    const PlayerBarLayout layout = player_bar_layout(output_size());
    if (!player.bar_shown || y < layout.band.y) return;
    if (x < layout.button.x + layout.button.width && y >= layout.button.y) {
        request({PlayerRequest::toggle_pause});
    } else if (player.seekable) {
        player.dragging = true;
        player.pointer_x = x;
    }
}

void mouse_released(int window_x, int window_y) {
    PlayerControls& player = window_side.player;
    if (!player.dragging) return;
    player.dragging = false;
    int y = 0;
    const int x = output_x(window_x, window_y, y);
    const PlayerBarLayout layout = player_bar_layout(output_size());
    request({PlayerRequest::seek, player_bar_tick_at(layout, x, show_last_tick())});
    // The title names the scene the seek lands in.
    player.title_scene = -1;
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
                case SDL_WINDOWEVENT_LEAVE:
                    if (!window_side.player.dragging) show_bar(false);
                    break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
            if (is_fullscreen_key(event.key.keysym.sym, event.key.keysym.mod)) {
                if (!event.key.repeat) switch_fullscreen();
            } else if (event.key.keysym.sym == SDLK_PAUSE) {
                if (!event.key.repeat) request({PlayerRequest::toggle_pause});
            } else if (const auto keystroke = keystroke_for_key(event.key.keysym.sym, event.key.keysym.mod)) {
                press(*keystroke);
            }
            break;
        case SDL_TEXTINPUT:
            for (const char character : typed_text_to_cp437(event.text.text))
                press({static_cast<std::uint8_t>(character), 0});
            break;
        case SDL_MOUSEMOTION: mouse_moved(event.motion.x, event.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) mouse_pressed(event.button.x, event.button.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) mouse_released(event.button.x, event.button.y);
            break;
        case SDL_RENDER_TARGETS_RESET: window_side.must_draw = true; break;
        case SDL_RENDER_DEVICE_RESET:
            // Every texture is lost with the device; the next draw makes them anew.
            forget_textures();
            window_side.must_draw = true;
            break;
        default: break;
    }
}

// Milliseconds until the next thing the window must do by itself: the
// cursor's blink, the bar's hiding.
int ms_until_due() {
    int wait_ms = ms_until_blink_turns();
    const PlayerControls& player = window_side.player;
    if (player.bar_shown && !player.dragging) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(player.last_motion + bar_lingers - Clock::now());
        wait_ms = std::clamp(static_cast<int>(left.count()), 1, wait_ms);
    }
    return wait_ms;
}

void hide_bar_if_idle() {
    const PlayerControls& player = window_side.player;
    if (player.bar_shown && !player.dragging && Clock::now() >= player.last_motion + bar_lingers) show_bar(false);
}

}  // namespace

void leave() {
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        exchange.closed = true;
    }
    exchange.changed.notify_all();
}

void serve_window(bool (*done)()) {
    while (!done()) {
        SDL_Event event;
        if (sdl->SDL_WaitEventTimeout(&event, ms_until_due())) {
            handle(event);
            while (sdl->SDL_PollEvent(&event)) handle(event);
        }
        hide_bar_if_idle();
        draw_if_due();
        if (window_side.fault.empty() && !x11_fault().empty()) {
            window_side.fault = x11_fault();
            leave();
        }
    }
}

}  // namespace intro::host::window_parts
