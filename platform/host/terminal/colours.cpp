#include "platform/host/terminal/colours.h"

#include "platform/pc/vga_palette.h"

namespace intro::host {

namespace {

// The entry of the 256-colour palette (the 6x6x6 cube from 16, the grey ramp
// from 232) nearest to a colour.
std::uint8_t nearest_cube_colour(const Rgb& rgb) {
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    int best = 16;
    long best_distance = -1;
    for (int index = 16; index < 256; ++index) {
        int r, g, b;
        if (index < 232) {
            r = levels[(index - 16) / 36];
            g = levels[(index - 16) / 6 % 6];
            b = levels[(index - 16) % 6];
        } else {
            r = g = b = 8 + 10 * (index - 232);
        }
        const long distance = long{(r - rgb.red) * (r - rgb.red)} + (g - rgb.green) * (g - rgb.green) +
                              (b - rgb.blue) * (b - rgb.blue);
        if (best_distance < 0 || distance < best_distance) {
            best = index;
            best_distance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

}  // namespace

ColourDepth colour_depth_from_environment(const char* colorterm, const char* term) {
    const std::string truecolour = colorterm ? colorterm : "";
    if (truecolour == "truecolor" || truecolour == "24bit") return ColourDepth::truecolour;
    const std::string name = term ? term : "";
    if (name.find("256color") != std::string::npos) return ColourDepth::cube256;
    return ColourDepth::ansi16;
}

std::uint8_t ansi_colour_of(std::uint8_t colour) {
    static constexpr std::uint8_t vga_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return static_cast<std::uint8_t>((colour & 8) | vga_to_ansi[colour & 7]);
}

std::string sgr_colour(ColourDepth depth, std::uint8_t colour, bool background) {
    const Rgb rgb = vga_palette[colour & 15];
    switch (depth) {
        case ColourDepth::truecolour:
            return std::string(background ? "48;2;" : "38;2;") + std::to_string(rgb.red) + ';' +
                   std::to_string(rgb.green) + ';' + std::to_string(rgb.blue);
        case ColourDepth::cube256:
            return std::string(background ? "48;5;" : "38;5;") + std::to_string(nearest_cube_colour(rgb));
        case ColourDepth::ansi16:
            break;
    }
    const std::uint8_t ansi = ansi_colour_of(colour);
    const int base = (ansi & 8) ? (background ? 100 : 90) : (background ? 40 : 30);
    return std::to_string(base + (ansi & 7));
}

ColourCodes make_colour_codes(ColourDepth depth) {
    ColourCodes codes;
    for (std::uint8_t colour = 0; colour < 16; ++colour) {
        codes.foreground[colour] = sgr_colour(depth, colour, false);
        codes.background[colour] = sgr_colour(depth, colour, true);
    }
    return codes;
}

}  // namespace intro::host
