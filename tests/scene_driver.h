// Shared by the scene tests: drive a scene as the main loop does, and read
// glyphs back out of the canvas.
#pragma once
#include <cstdint>

#include "core/scene_clock.h"
#include "data/tables.h"
#include "screen/canvas.h"

namespace intro {

// One pass per tick: the interrupt counts, then the scene draws and catches up.
inline void run_scene_until_tick(void (*scene)(), std::uint16_t tick) {
    while (ticks_done < tick) {
        timer_ticks.store(static_cast<std::uint16_t>(timer_ticks.load() + 1));
        scene();
    }
}

// True when the 4 x 3 cells at canvas column x, row y hold glyph `code`.
inline bool box_holds_glyph(int x, int y, std::uint8_t code) {
    const int g = code & 0x1F;
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 4; ++j)
            if (canvas[(y + r) * 80 + x + j] != glyph_table[12 * g + 4 * r + j]) return false;
    return true;
}

}  // namespace intro
