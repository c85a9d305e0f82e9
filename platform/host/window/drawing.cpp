// The window's picture, on the window's thread: the newest page through the
// VGA renderer, scaled sharp-bilinear to its 4:3 place (layout.h), the
// cursor blinking at the card's own rate, the player's bar over it, and the
// window's title naming the scene.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/host/show_clock.h"
#include "platform/host/window/player_bar.h"
#include "platform/host/window/window_parts.h"

namespace intro::host::window_parts {

namespace {

std::uint64_t ns_since_opened() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - window_side.opened).count());
}

// A texture of this size, made anew when the size changes.
bool texture_of_size(SDL_Texture*& texture, PixelSize& made, PixelSize size, Uint32 format, int access,
                     SDL_ScaleMode scaling) {
    if (texture && made == size) return true;
    if (texture) sdl->SDL_DestroyTexture(texture);
    texture = sdl->SDL_CreateTexture(window_side.renderer, format, access, size.width, size.height);
    made = size;
    return texture && sdl->SDL_SetTextureScaleMode(texture, scaling) == 0;
}

// The GPU's way: the page into a 720x400 texture, nearest up to the whole
// multiple, linear down into its place.
bool fill_on_gpu(VgaPhase phase, const PixelRect& place, SDL_Texture*& shown) {
    SDL_Renderer* renderer = window_side.renderer;
    if (!texture_of_size(window_side.page_texture, window_side.page_size, {vga_width, vga_height},
                         SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeNearest) ||
        !texture_of_size(window_side.sharp, window_side.sharp_size, sharp_stage_size({place.width, place.height}),
                         SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_TARGET, SDL_ScaleModeLinear))
        return false;
    void* pixels = nullptr;
    int pitch_bytes = 0;
    if (sdl->SDL_LockTexture(window_side.page_texture, nullptr, &pixels, &pitch_bytes) != 0) return false;
    render_vga_32(window_side.page.screen(), phase, window_side.colours, pixels, static_cast<std::size_t>(pitch_bytes));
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
    if (!texture_of_size(window_side.page_texture, window_side.page_size, size, SDL_PIXELFORMAT_XRGB8888,
                         SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeNearest))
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

PlayerBarView bar_view() {
    const PlayerControls& player = window_side.player;
    return {.paused = show_paused(),
            .position_tick = std::min(show_position_tick(), show_last_tick()),
            .last_tick = show_last_tick(),
            .pointed_x = player.seekable ? player.pointer_x : std::nullopt};
}

// What the bar shows, to tell when it needs drawing again: its place and
// every field of its view.
std::string bar_state(PixelSize output) {
    if (!window_side.player.bar_shown) return {};
    const PlayerBarView view = bar_view();
    char state[96];
    std::snprintf(state, sizeof state, "%dx%d %d %llu %d", output.width, output.height, view.paused ? 1 : 0,
                  static_cast<unsigned long long>(view.position_tick), view.pointed_x.value_or(-1));
    return state;
}

// The bar over the bottom of the window, blended.
bool draw_bar(PixelSize output) {
    const PlayerBarLayout layout = player_bar_layout(output);
    const PlayerBarPicture bar = draw_player_bar(layout, bar_view());
    if (!texture_of_size(window_side.bar, window_side.bar_size, {bar.width, bar.height}, SDL_PIXELFORMAT_ARGB8888,
                         SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeNearest) ||
        sdl->SDL_SetTextureBlendMode(window_side.bar, SDL_BLENDMODE_BLEND) != 0 ||
        sdl->SDL_UpdateTexture(window_side.bar, nullptr, bar.pixels.data(), bar.width * 4) != 0)
        return false;
    const SDL_Rect target{0, layout.label.y, bar.width, bar.height};
    return sdl->SDL_RenderCopy(window_side.renderer, window_side.bar, nullptr, &target) == 0;
}

// The page at 4:3 in the middle of the window, black around it.
bool draw(VgaPhase phase, PixelSize output) {
    SDL_Renderer* renderer = window_side.renderer;
    const PixelRect place = picture_rect(output);
    SDL_Texture* shown = nullptr;
    if (!(window_side.scale_here ? fill_here(phase, place, shown) : fill_on_gpu(phase, place, shown))) return false;
    const SDL_Rect target{place.x, place.y, place.width, place.height};
    if (sdl->SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255) != 0 || sdl->SDL_RenderClear(renderer) != 0 ||
        sdl->SDL_RenderCopy(renderer, shown, nullptr, &target) != 0)
        return false;
    if (window_side.player.bar_shown && !draw_bar(output)) return false;
    sdl->SDL_RenderPresent(renderer);
    return true;
}

// The title names the show, the scene on the page and the time it was
// entered at; it changes with the scene, not with every frame.
void title_the_scene() {
    const std::uint64_t position = std::min(show_position_tick(), show_last_tick());
    const int scene = scene_on_page_at(position);
    if (scene == window_side.player.title_scene) return;
    window_side.player.title_scene = scene;
    // Plain ASCII: window managers that read the title in the locale's
    // encoding show it as it is.
    const std::string title =
        std::string("intro - ") + scene_chapter_titles[scene] + " - " + player_time_text(position);
    sdl->SDL_SetWindowTitle(window_side.window, title.c_str());
}

}  // namespace

int ms_until_blink_turns() {
    const std::uint64_t now_ns = ns_since_opened();
    const std::uint64_t wait_ns = vga_next_blink_turn_ns(now_ns) - now_ns;
    return static_cast<int>(std::max<std::uint64_t>(1, (wait_ns + 999'999) / 1'000'000));
}

void forget_textures() {
    window_side.page_size = {};
    window_side.sharp_size = {};
    window_side.bar_size = {};
}

void destroy_textures() {
    for (SDL_Texture** texture : {&window_side.sharp, &window_side.page_texture, &window_side.bar}) {
        if (*texture) sdl->SDL_DestroyTexture(*texture);
        *texture = nullptr;
    }
    forget_textures();
}

// Draws when there is a newer page, the blink has turned, the bar changed or
// the window needs it; a window that cannot draw any more ends the show.
void draw_if_due() {
    if (!window_side.fault.empty() || window_side.minimised) return;
    std::uint64_t newest = 0;
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        newest = exchange.page_number;
        if (newest != window_side.page_drawn) window_side.page = exchange.page;
    }
    // The show's own page has the blink off; the DOS screen before it has it on.
    if (!window_side.page.blink_enabled) title_the_scene();
    PixelSize output{};
    if (sdl->SDL_GetRendererOutputSize(window_side.renderer, &output.width, &output.height) != 0) {
        window_side.fault = std::string("the window cannot draw: ") + sdl->SDL_GetError();
        leave();
        return;
    }
    const VgaPhase phase = vga_phase_at(ns_since_opened());
    const std::string bar = bar_state(output);
    if (!window_side.must_draw && newest == window_side.page_drawn &&
        phase.cursor_lit == window_side.phase_drawn.cursor_lit &&
        phase.characters_lit == window_side.phase_drawn.characters_lit && bar == window_side.bar_drawn)
        return;
    if (!draw(phase, output)) {
        window_side.fault = std::string("the window cannot draw: ") + sdl->SDL_GetError();
        leave();
        return;
    }
    window_side.page_drawn = newest;
    window_side.phase_drawn = phase;
    window_side.bar_drawn = bar;
    window_side.must_draw = false;
}

}  // namespace intro::host::window_parts
