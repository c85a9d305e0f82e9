#include "platform/host/window/player_bar.h"

#include <algorithm>
#include <cstdio>

#include "platform/host/show_clock.h"
#include "platform/pc/vga_palette.h"
#include "platform/pc/vga_text.h"

namespace intro::host {

namespace {

constexpr int glyph_width = 8;
constexpr int glyph_height = 16;

// The text colours of the card, as the show uses them.
constexpr std::uint32_t opaque = 0xFF000000u;
std::uint32_t vga_colour(int index, std::uint32_t alpha = opaque) {
    const Rgb& c = vga_palette[index];
    return alpha | std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
}
constexpr int black = 0, dark_grey = 8, light_grey = 7, white = 15, bright_red = 12;
constexpr std::uint32_t band_alpha = 0xC0000000u;

struct Canvas {
    PlayerBarPicture& picture;
    void fill(int x, int y, int width, int height, std::uint32_t colour) {
        const int x0 = std::max(0, x), y0 = std::max(0, y);
        const int x1 = std::min(picture.width, x + width), y1 = std::min(picture.height, y + height);
        for (int row = y0; row < y1; ++row)
            std::fill(picture.pixels.begin() + row * picture.width + x0,
                      picture.pixels.begin() + row * picture.width + x1, colour);
    }
    void text(int x, int y, const std::string& line, int scale, std::uint32_t colour) {
        for (const char character : line) {
            const auto* glyph = vga_font[static_cast<std::uint8_t>(character)];
            for (int row = 0; row < glyph_height; ++row)
                for (int column = 0; column < glyph_width; ++column)
                    if (glyph[row] & (0x80 >> column)) fill(x + column * scale, y + row * scale, scale, scale, colour);
            x += glyph_width * scale;
        }
    }
};

int text_width(const std::string& line, int scale) { return static_cast<int>(line.size()) * glyph_width * scale; }

// Play: a triangle pointing right; pause: two bars. The mark says what a
// click does.
void draw_mark(Canvas& canvas, const PixelRect& box, bool paused, int top) {
    const int size = box.height / 2, x = box.x + (box.width - size) / 2, y = top + (box.height - size) / 2;
    const std::uint32_t colour = vga_colour(white);
    if (paused) {
        for (int row = 0; row < size; ++row) {
            const int half = std::min(row, size - 1 - row);
            canvas.fill(x, y + row, half + 1, 1, colour);
        }
    } else {
        const int bar = std::max(2, size / 3);
        canvas.fill(x, y, bar, size, colour);
        canvas.fill(x + size - bar, y, bar, size, colour);
    }
}

}  // namespace

PlayerBarLayout player_bar_layout(PixelSize window) {
    PlayerBarLayout layout{};
    const int band_height = std::max(24, window.height / 20);
    layout.text_scale = std::max(1, band_height / 28);
    layout.band = {0, window.height - band_height, window.width, band_height};
    // The track along the band's top edge, the whole width: a click anywhere
    // on the band lands where the track is above it.
    const int track_height = std::max(4, band_height / 6);
    layout.track = {0, layout.band.y, std::max(1, window.width), track_height};
    const int controls = band_height - track_height;
    layout.button = {0, layout.band.y + track_height, controls, controls};
    const int label_height = glyph_height * layout.text_scale + band_height / 3;
    layout.label = {0, layout.band.y - label_height, window.width, label_height};
    return layout;
}

std::uint64_t player_bar_tick_at(const PlayerBarLayout& layout, int x, std::uint64_t last_tick) {
    const int along = std::clamp(x - layout.track.x, 0, layout.track.width);
    return static_cast<std::uint64_t>(along) * last_tick / static_cast<std::uint64_t>(layout.track.width);
}

int player_bar_x_of(const PlayerBarLayout& layout, std::uint64_t tick, std::uint64_t last_tick) {
    const std::uint64_t at = std::min(tick, last_tick);
    return layout.track.x + static_cast<int>(at * static_cast<std::uint64_t>(layout.track.width) / last_tick);
}

std::string player_time_text(std::uint64_t tick) {
    const std::uint64_t seconds = show_time_ns(tick) / ns_per_second;
    char text[24];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

PlayerBarPicture draw_player_bar(const PlayerBarLayout& layout, const PlayerBarView& view) {
    PlayerBarPicture picture;
    picture.width = layout.band.width;
    picture.height = layout.label.height + layout.band.height;
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height), 0);
    Canvas canvas{picture};
    const int band_top = layout.label.height;  // the band's rows in the picture
    const int scale = layout.text_scale;
    const auto row_of = [&](int window_y) { return window_y - layout.band.y + band_top; };

    canvas.fill(0, band_top, picture.width, layout.band.height, band_alpha);
    draw_mark(canvas, layout.button, view.paused, row_of(layout.button.y));

    const PixelRect& track = layout.track;
    const int played_x = player_bar_x_of(layout, view.position_tick, view.last_tick);
    canvas.fill(track.x, row_of(track.y), track.width, track.height, vga_colour(dark_grey));
    canvas.fill(track.x, row_of(track.y), played_x - track.x, track.height, vga_colour(bright_red));
    // Each scene after the first begins at a gap in the track.
    for (int scene = 1; scene < show_scene_count; ++scene) {
        const int x = player_bar_x_of(layout, scene_ticks(scene).first_tick, view.last_tick);
        canvas.fill(x - scale, row_of(track.y), 2 * scale, track.height, vga_colour(black));
    }
    const int knob = track.height + 2 * scale;
    canvas.fill(played_x - knob / 2, row_of(track.y), knob, knob, vga_colour(white));

    const std::string time = player_time_text(view.position_tick) + " / " + player_time_text(view.last_tick);
    const int controls_top = row_of(layout.button.y);
    const int text_y = controls_top + (layout.button.height - glyph_height * scale) / 2;
    canvas.text(layout.button.x + layout.button.width + layout.band.height / 4, text_y, time, scale,
                vga_colour(light_grey));

    if (view.pointed_x) {
        const std::uint64_t tick = player_bar_tick_at(layout, *view.pointed_x, view.last_tick);
        const int x = player_bar_x_of(layout, tick, view.last_tick);
        canvas.fill(x - scale, row_of(track.y), 2 * scale, track.height, vga_colour(white));
        const std::string where =
            std::string(scene_chapter_titles[scene_on_page_at(tick)]) + " " + player_time_text(tick);
        const int padding = layout.label.height - glyph_height * scale;
        const int width = text_width(where, scale) + 2 * padding;
        const int left = std::clamp(x - width / 2, 0, std::max(0, picture.width - width));
        canvas.fill(left, 0, width, layout.label.height, band_alpha);
        canvas.text(left + padding, padding / 2, where, scale, vga_colour(white));
    }
    return picture;
}

}  // namespace intro::host
