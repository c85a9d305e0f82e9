// Makes the program's icon from a frame of the show: a raw text page, as
// `intro --headless --screen-at TICK:FILE` writes it, read as the 80x50 grid
// of half-block pixels that the show draws on.
//
//   icon_maker PAGE X,Y,WIDTH,HEIGHT BACKGROUND SVG_FILE SIZE:PNG_FILE...
//
// The rectangle of pixels is shown as a VGA monitor shows it, each pixel 5
// wide and 6 tall (80x50 pixels fill a 4:3 screen), centred in a square. The
// BACKGROUND colour where it reaches the rectangle's edge becomes transparent,
// so that the picture stands alone; the same colour inside it stays. The SVG
// draws every pixel as a rectangle; each PNG is the square at SIZE x SIZE,
// every output pixel the average, in linear light, of the area it covers.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pc/vga_palette.h"
#include "platform/video.h"

namespace {

constexpr int pixel_width = 5;  // units of a pixel as the monitor shows it
constexpr int pixel_height = 6;
constexpr int no_colour = -1;  // transparent
constexpr std::uint8_t upper_half_block = 0xDF;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "icon_maker: %s\n", message.c_str());
    std::exit(1);
}

int parse_number(const std::string& text, const std::string& what) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 4096) fail("'" + text + "' is not a " + what);
    return static_cast<int>(value);
}

// The rectangle's colours, row by row, no_colour for the transparent ones.
struct Picture {
    int width = 0, height = 0;
    std::vector<int> colour;
    int& at(int x, int y) { return colour[static_cast<std::size_t>(y * width + x)]; }
    int at(int x, int y) const { return colour[static_cast<std::size_t>(y * width + x)]; }
};

Picture read_page(const std::string& path, int left, int top, int width, int height) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> page{std::istreambuf_iterator<char>(file), {}};
    if (page.size() != 2u * intro::text_cells)
        fail(path + ": not a text page of " + std::to_string(2 * intro::text_cells) + " bytes");
    if (width == 0 || height == 0 || left + width > intro::text_columns || top + height > 2 * intro::text_rows)
        fail("the rectangle is not inside the 80x50 pixels");
    Picture picture{width, height, std::vector<int>(static_cast<std::size_t>(width * height))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto cell = static_cast<std::size_t>((top + y) / 2 * intro::text_columns + left + x);
            if (page[2 * cell] != upper_half_block)
                fail(path + ": the cell at row " + std::to_string(cell / intro::text_columns) + ", column " +
                     std::to_string(cell % intro::text_columns) + " is not a half block");
            const std::uint8_t attribute = page[2 * cell + 1];
            picture.at(x, y) = (top + y) % 2 == 0 ? attribute & 0x0F : attribute >> 4;
        }
    }
    return picture;
}

// Clears the background colour that reaches the edge, through its 4-neighbours.
void clear_surroundings(Picture& picture, int background) {
    std::vector<std::pair<int, int>> open;
    const auto reach = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height || picture.at(x, y) != background) return;
        picture.at(x, y) = no_colour;
        open.emplace_back(x, y);
    };
    for (int x = 0; x < picture.width; ++x) reach(x, 0), reach(x, picture.height - 1);
    for (int y = 0; y < picture.height; ++y) reach(0, y), reach(picture.width - 1, y);
    while (!open.empty()) {
        const auto [x, y] = open.back();
        open.pop_back();
        reach(x - 1, y), reach(x + 1, y), reach(x, y - 1), reach(x, y + 1);
    }
}

// The square the picture is centred in, in the monitor's units.
struct Square {
    int side, left, top;
};

Square square_of(const Picture& picture) {
    const int width = picture.width * pixel_width, height = picture.height * pixel_height;
    const int side = width > height ? width : height;
    return {side, (side - width) / 2, (side - height) / 2};
}

void write_svg(const Picture& picture, const std::string& path) {
    const Square square = square_of(picture);
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 )" + std::to_string(square.side) + " " +
                      std::to_string(square.side) + R"(" shape-rendering="crispEdges">)" + "\n";
    // One rectangle per run of a colour along a row.
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width;) {
            const int colour = picture.at(x, y);
            int end = x + 1;
            while (end < picture.width && picture.at(end, y) == colour) ++end;
            if (colour != no_colour) {
                const intro::host::Rgb rgb = intro::host::vga_palette[colour];
                char rect[160];
                std::snprintf(rect, sizeof rect,
                              "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%02X%02X%02X\"/>\n",
                              square.left + x * pixel_width, square.top + y * pixel_height, (end - x) * pixel_width,
                              pixel_height, rgb.red, rgb.green, rgb.blue);
                svg += rect;
            }
            x = end;
        }
    }
    svg += "</svg>\n";
    std::ofstream file(path, std::ios::binary);
    if (!(file << svg) || !file.flush()) fail("cannot write " + path);
}

double linear(std::uint8_t component) {
    const double c = component / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t encoded(double linear_value) {
    const double c = linear_value <= 0.0031308 ? linear_value * 12.92 : 1.055 * std::pow(linear_value, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(c, 0.0), 1.0) * 255));
}

// Length of the overlap of [a0, a1) and [b0, b1).
long overlap(long a0, long a1, long b0, long b1) {
    const long from = a0 > b0 ? a0 : b0, to = a1 < b1 ? a1 : b1;
    return to > from ? to - from : 0;
}

void write_png(const Picture& picture, int size, const std::string& path) {
    const Square square = square_of(picture);
    // Positions in units of 1/size of the monitor's unit: output pixel i
    // covers [i * side, (i + 1) * side), picture pixel x covers
    // [(left + 5x) * size, (left + 5x + 5) * size).
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(4 * size * size));
    const double output_area = static_cast<double>(square.side) * square.side;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            double red = 0, green = 0, blue = 0, cover = 0;
            for (int y = 0; y < picture.height; ++y) {
                const long tall = overlap(long{row} * square.side, long{row + 1} * square.side,
                                          long{square.top + y * pixel_height} * size,
                                          long{square.top + (y + 1) * pixel_height} * size);
                if (tall == 0) continue;
                for (int x = 0; x < picture.width; ++x) {
                    const int colour = picture.at(x, y);
                    if (colour == no_colour) continue;
                    const long wide = overlap(long{column} * square.side, long{column + 1} * square.side,
                                              long{square.left + x * pixel_width} * size,
                                              long{square.left + (x + 1) * pixel_width} * size);
                    if (wide == 0) continue;
                    const double area = static_cast<double>(tall) * static_cast<double>(wide) / output_area;
                    const intro::host::Rgb rgb = intro::host::vga_palette[colour];
                    red += area * linear(rgb.red);
                    green += area * linear(rgb.green);
                    blue += area * linear(rgb.blue);
                    cover += area;
                }
            }
            std::uint8_t* out = &rgba[static_cast<std::size_t>(4 * (row * size + column))];
            if (cover > 0) {
                out[0] = encoded(red / cover);
                out[1] = encoded(green / cover);
                out[2] = encoded(blue / cover);
            }
            out[3] = static_cast<std::uint8_t>(std::lround(std::fmin(cover, 1.0) * 255));
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr))
        fail("cannot write " + path + ": " + image.message);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) fail("usage: icon_maker PAGE X,Y,WIDTH,HEIGHT BACKGROUND SVG_FILE SIZE:PNG_FILE...");
    const std::string rectangle = argv[2];
    int bounds[4];
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = i < 3 ? rectangle.find(',', from) : rectangle.size();
        if (comma == std::string::npos) fail("'" + rectangle + "' is not X,Y,WIDTH,HEIGHT");
        bounds[i] = parse_number(rectangle.substr(from, comma - from), "pixel position or size");
        from = comma + 1;
    }
    const int background = parse_number(argv[3], "colour");
    if (background > 15) fail("the background is one of the 16 colours, not " + std::to_string(background));

    Picture picture = read_page(argv[1], bounds[0], bounds[1], bounds[2], bounds[3]);
    clear_surroundings(picture, background);
    write_svg(picture, argv[4]);
    for (int i = 5; i < argc; ++i) {
        const std::string png = argv[i];
        const std::size_t colon = png.find(':');
        if (colon == std::string::npos) fail("'" + png + "' is not SIZE:PNG_FILE");
        const int size = parse_number(png.substr(0, colon), "size");
        if (size == 0) fail("an icon of size 0");
        write_png(picture, size, png.substr(colon + 1));
    }
    return 0;
}
