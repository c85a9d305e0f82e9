// The player's bar: where it lies in every window shape, where a click lands
// on the show, and what it shows.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/host/show_clock.h"
#include "platform/host/window/player_bar.h"

namespace intro::host {
namespace {

TEST(PlayerBar, TheWindowsWholeWidthAtItsBottomATwentiethHighAtLeast24) {
    for (const PixelSize window : {PixelSize{1067, 800}, PixelSize{640, 400}, PixelSize{1600, 1200},
                                   PixelSize{2000, 600}, PixelSize{300, 300}}) {
        const PlayerBarLayout layout = player_bar_layout(window);
        // The larger of 24 and a twentieth of the height: 800 gives 40, while 400 would give 20
        // and is raised to 24. The bar's top is the window height less that, so its bottom edge
        // meets the window's.
        EXPECT_EQ(layout.band, (PixelRect{0, window.height - std::max(24, window.height / 20), window.width,
                                          std::max(24, window.height / 20)}))
            << window.width << "x" << window.height;
        EXPECT_GT(layout.track.width, 0);
        EXPECT_GE(layout.track.y, layout.band.y);
        EXPECT_LE(layout.track.y + layout.track.height, window.height);
        EXPECT_EQ(layout.label.y + layout.label.height, layout.band.y) << "the label sits on the bar";
    }
}

TEST(PlayerBar, AClickLandsOnTheTickUnderItAndAt95PercentInTheLastScene) {
    const std::uint64_t last = show_last_tick();
    for (const PixelSize window : {PixelSize{1067, 800}, PixelSize{640, 400}, PixelSize{1600, 1200}}) {
        const PlayerBarLayout layout = player_bar_layout(window);
        EXPECT_EQ(player_bar_tick_at(layout, 0, last), 0u) << "its left end: the first frame";
        EXPECT_EQ(player_bar_tick_at(layout, window.width, last), last) << "its right end: the last";
        EXPECT_EQ(scene_on_page_at(player_bar_tick_at(layout, window.width * 95 / 100, last)), show_scene_count - 1);
        // Every scene's first tick is a place on the track that leads back into it.
        for (int scene = 0; scene < show_scene_count; ++scene) {
            const std::uint64_t first = scene_ticks(scene).first_tick;
            const int x = player_bar_x_of(layout, first, last);
            // One pixel further right, because x is rounded to a whole pixel and may stand for a
            // tick just before the scene begins.
            const std::uint64_t landed = player_bar_tick_at(layout, x + 1, last);
            EXPECT_EQ(scene_on_page_at(landed), scene) << "scene " << scene;
            // At most one pixel's worth of ticks, plus one for rounding. The subtraction is
            // unsigned, so landing before the scene would wrap to a huge number and fail here too.
            EXPECT_LE(landed - first, last / static_cast<std::uint64_t>(layout.track.width) + 1);
        }
    }
}

TEST(PlayerBar, TimesAsMinutesAndSeconds) {
    EXPECT_EQ(player_time_text(0), "0:00");
    EXPECT_EQ(player_time_text(show_last_tick()), "2:38");
    // Seconds are cut, not rounded: 42.5 s shows as 0:42.
    EXPECT_EQ(player_time_text(show_tick_at_ns(42'500'000'000)), "0:42");
    EXPECT_EQ(player_time_text(show_tick_at_ns(61'500'000'000)), "1:01");
}

TEST(PlayerBar, ThePlayedPartAndTheLabelFollowTheShow) {
    const PlayerBarLayout layout = player_bar_layout({1067, 800});
    PlayerBarView view;
    view.last_tick = show_last_tick();
    view.position_tick = view.last_tick / 2;
    const PlayerBarPicture picture = draw_player_bar(layout, view);
    ASSERT_EQ(picture.width, 1067);
    ASSERT_EQ(picture.height, layout.label.height + layout.band.height);
    // The picture starts at the top of the label, with the bar below it, so window rows are made
    // relative to the bar and moved down by the label's height. Half the track's height then hits
    // its middle.
    const int track_row = layout.label.height + layout.track.y - layout.band.y + layout.track.height / 2;
    const auto at = [&](int x, int row) { return picture.pixels[static_cast<std::size_t>(row * picture.width + x)]; };
    const int middle = player_bar_x_of(layout, view.position_tick, view.last_tick);
    // Pixels hold alpha, red, green and blue from the top byte down; a pixel of 0 is fully
    // transparent.
    EXPECT_EQ(at(layout.track.x + 5, track_row), 0xFFFF5555u) << "played: bright red";
    EXPECT_EQ(at(middle + 40, track_row), 0xFF555555u) << "to come: dark grey";
    EXPECT_EQ(at(10, 2), 0u) << "no label without the pointer";
    // Setting a pointer position is what brings up the label; the view above left it at its
    // default.
    view.pointed_x = middle + 100;
    const PlayerBarPicture pointed = draw_player_bar(layout, view);
    // Keeps the probe within the 1067 columns of the picture.
    const int label_x = std::clamp(middle + 100, 0, 1066);
    EXPECT_NE(pointed.pixels[static_cast<std::size_t>(2 * picture.width + label_x)], 0u) << "the label is there";
}

}  // namespace
}  // namespace intro::host
