#include "effects/tunnel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/random.h"
#include "core/scene_clock.h"
#include "data/tables.h"
#include "effects/noise.h"
#include "effects/tunnel_maps.h"
#include "platform/video.h"
#include "random_draws.h"
#include "screen/canvas.h"

namespace intro {
namespace {

bool on_grid(int line) { return (line & 15) <= 1; }

TEST(MakeTunnelTexture, GridLevelsAndCopy) {
    set_random_state(99);
    make_tunnel_texture(0x111, 0x44, 0x55, 0x66);  // only the low byte of c0 counts
    EXPECT_EQ(random_state(), testing::state_after(99, 4096));

    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t t = height_map[y * 64 + x];
            if (on_grid(x) || on_grid(y)) {
                EXPECT_EQ(t, 0) << y << "," << x;
            } else {
                EXPECT_TRUE(t == 0x11 || t == 0x44 || t == 0x55 || t == 0x66) << y << "," << x << " " << int(t);
            }
            EXPECT_EQ(height_map[(y + 64) * 64 + x], t) << y << "," << x;
        }
    }
}

// Makes twisted_map and height_map tiny fixtures with recognisable texels.
void texel_fixture() {
    for (int n = 0; n < 8192; ++n) height_map[n] = static_cast<std::uint8_t>(n * 7 + (n >> 6));
    for (int n = 0; n < 4000; ++n) twisted_map[n] = static_cast<std::uint16_t>((n * 13) % (36 * 64));
}

std::uint8_t attribute_at(int row, int column) { return text_memory[row * 80 + column].attribute; }

// Two pixels of text row 5, column 7 name texels 100 and 200; every other
// pixel names texel 0. Only the low six bits of u and v count.
TEST(RenderTunnel, TakesLowNibbleFromUpperPixelAndHighFromLower) {
    struct Case {
        std::uint16_t u, v;
        int base;  // (u & 63) * 64 + (v & 63)
    };
    for (const Case c : {Case{0, 0, 0}, Case{3, 9, 201}, Case{0x1FF, 0xC1, 63 * 64 + 1}}) {
        std::memset(height_map, 0, sizeof height_map);
        std::fill(std::begin(twisted_map), std::end(twisted_map), std::uint16_t{0});
        twisted_map[10 * 80 + 7] = 100;  // upper pixel
        twisted_map[11 * 80 + 7] = 200;  // lower pixel
        height_map[c.base] = 0x56;
        height_map[c.base + 100] = 0x12;
        height_map[c.base + 200] = 0x34;
        overlay_enable = 0;
        render_tunnel(c.u, c.v);
        EXPECT_EQ(attribute_at(5, 7), 0x32) << c.u << "," << c.v;
        EXPECT_EQ(attribute_at(5, 6), 0x56) << c.u << "," << c.v;
        EXPECT_EQ(attribute_at(24, 79), 0x56) << c.u << "," << c.v;
    }
}

TEST(RenderTunnel, AngleCarriesIntoTheNextTextureRow) {
    std::memset(height_map, 0, sizeof height_map);
    height_map[64] = 0xAB;                        // row 1, column 0
    for (std::uint16_t& e : twisted_map) e = 63;  // depth 0, angle 63
    overlay_enable = 0;
    render_tunnel(0, 1);
    EXPECT_EQ(attribute_at(0, 0), 0xAB);
}

TEST(RenderTunnel, OffsetsRepeatEverySixtyFour) {
    texel_fixture();
    overlay_enable = 0;
    TextCell at_zero[text_cells];
    render_tunnel(0, 0);
    std::copy(text_memory, text_memory + text_cells, at_zero);
    render_tunnel(64, 64);
    for (int k = 0; k < text_cells; ++k) EXPECT_EQ(text_memory[k].attribute, at_zero[k].attribute) << k;
}

TEST(RenderTunnel, UMovesOneTexelAlongTheTunnel) {
    texel_fixture();
    overlay_enable = 0;
    render_tunnel(1, 0);
    TextCell moved[text_cells];
    std::copy(text_memory, text_memory + text_cells, moved);
    // The same frame as u = 0 on a map one depth row further in.
    for (std::uint16_t& e : twisted_map) e = static_cast<std::uint16_t>(e + 64);
    render_tunnel(0, 0);
    for (int k = 0; k < text_cells; ++k) EXPECT_EQ(text_memory[k].attribute, moved[k].attribute) << k;
}

TEST(RenderTunnel, OverlayWindowIsOredOnlyWhenEnabled) {
    texel_fixture();
    std::memset(canvas, 0, sizeof canvas);
    overlay_row = 0;
    overlay_enable = 0;
    render_tunnel(3, 4);
    TextCell plain[text_cells];
    std::copy(text_memory, text_memory + text_cells, plain);

    std::memset(canvas, 0xFF, sizeof canvas);
    render_tunnel(3, 4);
    for (int k = 0; k < text_cells; ++k) EXPECT_EQ(text_memory[k].attribute, plain[k].attribute) << k;

    // Enabled: window from row 10; a 0xFF byte whitens its cell, a 0 byte leaves it.
    std::memset(canvas, 0, sizeof canvas);
    overlay_row = 10;
    overlay_enable = 3;
    canvas[(10 + 2) * 80 + 5] = 0xFF;
    canvas[(10 + 24) * 80 + 79] = 0x30;
    canvas[2 * 80 + 5] = 0x0F;  // outside the window
    render_tunnel(3, 4);
    for (int k = 0; k < text_cells; ++k) {
        std::uint8_t expected = plain[k].attribute;
        if (k == 2 * 80 + 5) expected = 0xFF;
        if (k == 24 * 80 + 79) expected |= 0x30;
        EXPECT_EQ(text_memory[k].attribute, expected) << k;
    }
    overlay_enable = 0;
    overlay_row = 0;
}

TEST(RenderTunnel, LeavesCharactersAlone) {
    texel_fixture();
    for (TextCell& c : text_memory) c.character = 0x41;
    render_tunnel(1, 2);
    for (const TextCell& c : text_memory) EXPECT_EQ(c.character, 0x41);
}

TEST(DissolveRemap, KeepsMostColoursAndSwapsFive) {
    for (int n = 0; n < 16; ++n) {
        int expected = n * 17;
        if (n == 0) expected = 0x88;   // black to dark grey
        if (n == 2) expected = 0x00;   // green to black
        if (n == 3) expected = 0x44;   // cyan to red
        if (n == 11) expected = 0x66;  // light cyan to brown
        if (n == 14) expected = 0x22;  // yellow to green
        EXPECT_EQ(dissolve_remap[n], expected) << n;
    }
}

// Every fourth texel both ways from the origin, over texture rows 0-123.
bool lattice_point(int n, int origin) {
    const int rel = n - origin;
    return rel >= 0 && rel % 4 == 0 && (rel / 64) % 4 == 0 && rel / 256 <= 30;
}

TEST(TextureDissolve, SixteenBeatsRecolourEachTexelOnce) {
    std::memset(height_map, 0x22, sizeof height_map);
    set_random_state(777);

    for (std::uint16_t beat = 0; beat < 368; ++beat) texture_dissolve(beat, 368);
    EXPECT_EQ(random_state(), 777u);
    EXPECT_TRUE(std::all_of(height_map, height_map + 8192, [](std::uint8_t t) { return t == 0x22; }));

    for (std::uint16_t beat = 368; beat < 384; ++beat) {
        texture_dissolve(beat, 368);
        if (beat == 368) {
            EXPECT_EQ(random_state(), testing::state_after(777, 64));
            // The 16 origins b * 64 + a, a and b in 0 ... 3, each once.
            std::uint16_t sorted[16];
            std::copy(dissolve_order, dissolve_order + 16, sorted);
            std::sort(sorted, sorted + 16);
            const std::uint16_t origins[16] = {0, 1, 2, 3, 64, 65, 66, 67, 128, 129, 130, 131, 192, 193, 194, 195};
            EXPECT_TRUE(std::equal(sorted, sorted + 16, origins));
            EXPECT_EQ(std::count(height_map, height_map + 8192, 0x00), 496);
        }
    }
    EXPECT_EQ(random_state(), testing::state_after(777, 64));
    // Green went to black once and did not go on to dark grey.
    for (int n = 0; n < 124 * 64; ++n) EXPECT_EQ(height_map[n], 0x00) << n;
    for (int n = 124 * 64; n < 8192; ++n) EXPECT_EQ(height_map[n], 0x22) << n;

    for (std::uint16_t beat = 384; beat < 400; ++beat) texture_dissolve(beat, 368);
    for (int n = 0; n < 124 * 64; ++n) EXPECT_EQ(height_map[n], 0x00) << n;
    EXPECT_EQ(random_state(), testing::state_after(777, 64));
}

TEST(TextureDissolve, EachStepRecoloursTheLatticeOfItsOwnEntry) {
    for (std::uint8_t& texel : height_map) texel = 0x33;
    set_random_state(4321);
    for (std::uint16_t beat = 368; beat < 371; ++beat) {
        texture_dissolve(beat, 368);
        for (int n = 0; n < 8192; ++n) {
            // Cyan turns red where its lattice lies; the earlier steps' red stays.
            bool red = false;
            for (std::uint16_t done = 368; done <= beat; ++done) red |= lattice_point(n, dissolve_order[done - 368]);
            ASSERT_EQ(height_map[n], red ? 0x44 : 0x33) << "beat " << beat << ", texel " << n;
        }
    }
}

}  // namespace
}  // namespace intro
