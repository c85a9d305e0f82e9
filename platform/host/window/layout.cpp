#include "platform/host/window/layout.h"

#include <algorithm>

#include "platform/pc/vga_text.h"

namespace intro::host {

namespace {

// The tube's face.
constexpr int aspect_width = 4;
constexpr int aspect_height = 3;
// The smallest first size that is not a whole number of lines a scan line.
constexpr PixelSize least_comfortable{960, 720};

// Widths and heights of a 4:3 shape, rounded to the nearest pixel.
int width_for_height(int height) { return (aspect_width * height + aspect_height / 2) / aspect_height; }
int height_for_width(int width) { return (aspect_height * width + aspect_width / 2) / aspect_width; }

bool fits(PixelSize size, PixelSize space) { return size.width <= space.width && size.height <= space.height; }

}  // namespace

PixelSize first_window_size(PixelSize desktop) {
    int lines_per_scan_line = 0;
    while (fits({width_for_height(vga_height * (lines_per_scan_line + 1)), vga_height * (lines_per_scan_line + 1)},
                desktop))
        ++lines_per_scan_line;
    if (lines_per_scan_line < 2 && fits(least_comfortable, desktop)) return least_comfortable;
    if (lines_per_scan_line == 0) {
        const PixelRect largest = picture_rect(desktop);
        return {largest.width, largest.height};
    }
    const int height = vga_height * lines_per_scan_line;
    return {width_for_height(height), height};
}

PixelRect picture_rect(PixelSize output) {
    PixelSize place{};
    if (output.width * aspect_height >= output.height * aspect_width)
        place = {std::min(output.width, width_for_height(output.height)), output.height};
    else place = {output.width, std::min(output.height, height_for_width(output.width))};
    return {(output.width - place.width) / 2, (output.height - place.height) / 2, place.width, place.height};
}

PixelSize sharp_stage_size(PixelSize place) {
    auto whole_multiple = [](int wanted, int unit) { return std::max(1, (wanted + unit - 1) / unit) * unit; };
    return {whole_multiple(place.width, vga_width), whole_multiple(place.height, vga_height)};
}

}  // namespace intro::host
