// The player's bar along the bottom of the window: the track with the five
// scenes as chapters along its top edge, under it a play/pause mark and the
// time played, "0:42 / 2:38".
// It spans the window's whole width, over the letterbox where there is one,
// and is a twentieth of its height (at least 24 pixels), so that a click
// anywhere in that band lands on it. Above it, while the pointer is on the
// track or drags, a label names where that is: the scene and its time.
//
// Layout and drawing only, in pixels 0x00RRGGBB with an alpha byte on top:
// the window puts the picture under it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/window/layout.h"

namespace intro::host {

struct PlayerBarLayout {
    PixelRect band;    // the whole bar, the bottom of the window
    PixelRect track;   // where the show's ticks lie, left to right: the band's top edge, its whole width
    PixelRect button;  // the play/pause mark, under the track at the left; the time beside it
    PixelRect label;   // above the band: where the label may go
    int text_scale;    // the font's 8x16 glyphs at this multiple
};

PlayerBarLayout player_bar_layout(PixelSize window);

// The tick at `x` on the track (clamped to it), and the track's x of `tick`.
std::uint64_t player_bar_tick_at(const PlayerBarLayout& layout, int x, std::uint64_t last_tick);
int player_bar_x_of(const PlayerBarLayout& layout, std::uint64_t tick, std::uint64_t last_tick);

// m:ss of a show tick, rounded down to the second.
std::string player_time_text(std::uint64_t tick);

struct PlayerBarView {
    bool paused = false;
    std::uint64_t position_tick = 0;  // the show's position
    std::uint64_t last_tick = 1;      // the show's last frame
    std::optional<int> pointed_x;     // the pointer over the track, or dragging there
};

// The bar's pixels, layout.band and layout.label high as one picture
// (label on top), row by row.
struct PlayerBarPicture {
    int width = 0;
    int height = 0;                     // label and band
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB
};
PlayerBarPicture draw_player_bar(const PlayerBarLayout& layout, const PlayerBarView& view);

}  // namespace intro::host
