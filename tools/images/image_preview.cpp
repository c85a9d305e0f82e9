// Renders the stored images, point objects and noise tile to PNG files, drawn
// by the system's own operations the way the scenes show them.
//
//   image_preview OUT_DIR
//
// Every half-block pixel becomes an 8 x 8 square in the standard 16 colours.
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/scene_clock.h"
#include "data/art.h"
#include "effects/noise.h"
#include "effects/points.h"
#include "effects/sphere.h"
#include "effects/tunnel.h"
#include "effects/tunnel_maps.h"
#include "platform/pc/vga_palette.h"
#include "platform/video.h"
#include "screen/canvas.h"
#include "screen/pictures.h"

namespace {

constexpr int pixel_scale = 8;

// A pixel's place as an index: places are counted in ints, as the pages'.
constexpr std::size_t at(int place) { return static_cast<std::size_t>(place); }

// Colour indices, row-major.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> colour;
};

std::string out_dir;

void write_png(const std::string& name, const Pixels& pixels) {
    const int w = pixels.width * pixel_scale, h = pixels.height * pixel_scale;
    std::vector<std::uint8_t> rgb(at(3 * w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const intro::host::Rgb c =
                intro::host::vga_palette[pixels.colour[at((y / pixel_scale) * pixels.width + x / pixel_scale)] & 15];
            std::uint8_t* out = &rgb[at(3 * (y * w + x))];
            out[0] = c.red;
            out[1] = c.green;
            out[2] = c.blue;
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    const std::string path = out_dir + "/" + name;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
        std::fprintf(stderr, "image_preview: cannot write %s\n", path.c_str());
    else std::printf("%s\n", path.c_str());
}

// Pictures side by side, `columns` to a row, a grey gap between them.
Pixels montage(const std::vector<Pixels>& parts, int columns) {
    const int gap = 1, w = parts[0].width, h = parts[0].height;
    const int rows = (static_cast<int>(parts.size()) + columns - 1) / columns;
    Pixels out{columns * (w + gap) - gap, rows * (h + gap) - gap, {}};
    out.colour.assign(at(out.width * out.height), 8);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const int ox = static_cast<int>(i) % columns * (w + gap), oy = static_cast<int>(i) / columns * (h + gap);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.colour[at((oy + y) * out.width + ox + x)] = parts[i].colour[at(y * w + x)];
    }
    return out;
}

// The screen as the viewer sees it: every cell a half block.
Pixels screen() {
    Pixels out{80, 50, std::vector<std::uint8_t>(80 * 50)};
    for (int t = 0; t < 25; ++t)
        for (int x = 0; x < 80; ++x) {
            const std::uint8_t a = intro::text_memory[80 * t + x].attribute;
            out.colour[at(80 * (2 * t) + x)] = a & 15;
            out.colour[at(80 * (2 * t + 1) + x)] = a >> 4;
        }
    return out;
}

// Canvas text rows from `first`, cell layout, as half-block pixels.
Pixels canvas_cells(int first, int rows) {
    Pixels out{80, 2 * rows, std::vector<std::uint8_t>(at(80 * 2 * rows))};
    for (int t = 0; t < rows; ++t)
        for (int x = 0; x < 80; ++x) {
            const std::uint8_t b = intro::canvas[80 * (first + t) + x];
            out.colour[at(80 * (2 * t) + x)] = b & 15;
            out.colour[at(80 * (2 * t + 1) + x)] = b >> 4;
        }
    return out;
}

void clear_screen() {
    for (intro::TextCell& cell : intro::text_memory) cell = {intro::half_block, 0};
}

// The tunnel as scene 0 starts it, with the canvas overlay from `row`.
Pixels over_tunnel(int row, std::uint16_t u, std::uint16_t v) {
    intro::overlay_enable = 1;
    intro::overlay_row = static_cast<std::uint8_t>(row);
    intro::render_tunnel(u, v);
    return screen();
}

void preview_scene0() {
    intro::build_tunnel_map();
    intro::make_tunnel_texture(0x11, 0x44, 0x55, 0x66);
    intro::twist_map(1);
    intro::clear_canvas(4000);
    intro::unpack_runs(intro::runs_scene0_top, intro::canvas + 80 * 2);
    write_png("scene0_top.png", canvas_cells(2, 19));
    const Pixels top = over_tunnel(1, 0, 0);
    intro::unpack_runs(intro::runs_scene0_low, intro::canvas + 80 * 25);
    write_png("scene0_low.png", canvas_cells(25, 23));
    write_png("scene0_tunnel.png", montage({top, over_tunnel(13, 20, 9), over_tunnel(25, 40, 17)}, 1));
}

void preview_scene1() {
    intro::clear_canvas(4000);
    intro::unpack_runs(intro::runs_scene1, intro::canvas);
    intro::overlay_row = 0;
    intro::noise_screen(0);
    const Pixels clean = screen();
    write_png("scene1.png", clean);
    // From beat 288 the image is the backdrop of the turning figure.
    intro::expand_packed_canvas();
    std::vector<Pixels> frames;
    const struct {
        int angle, x, y, step;
    } poses[] = {{0, 25, 45, 512}, {40, 33, 29, 640}, {100, 41, 13, 888}, {180, 60, 13, 500}, {230, 73, 13, 144}};
    for (const auto& pose : poses) {
        intro::picture_to_canvas();
        intro::set_point_scale(static_cast<std::uint16_t>(pose.step));
        intro::draw_point_object(static_cast<std::uint8_t>(pose.angle), intro::points_a_count,
                                 static_cast<std::int8_t>(pose.x), static_cast<std::int8_t>(pose.y), 0,
                                 intro::points_a);
        intro::present_canvas();
        frames.push_back(screen());
    }
    write_png("scene1_figure.png", montage(frames, 1));
}

void preview_globe() {
    intro::unpack_runs(intro::runs_scene3_map, intro::height_map);
    Pixels flat{64, 64, std::vector<std::uint8_t>(64 * 64)};
    for (int i = 0; i < 64 * 64; ++i) flat.colour[at(i)] = intro::height_map[i] & 15;
    write_png("scene3_map.png", flat);
    intro::build_sphere_map();
    std::vector<Pixels> turns;
    for (int offset = 0; offset < 64; offset += 16) {
        clear_screen();
        for (std::uint8_t& flag : intro::row_flags) flag = 0;
        intro::render_map_rows(static_cast<std::uint16_t>(offset), 16, 0);
        turns.push_back(screen());
    }
    write_png("scene3_globe.png", montage(turns, 2));
}

// Pixel layout over black at a few angles and scales; then cell layout ORed
// over the tunnel, as scene 2 shows both objects.
void preview_points(const char* name, const std::uint8_t* points, int count) {
    const struct {
        int angle, step;
    } views[] = {{0, 0x200}, {32, 0x200}, {64, 0x200}, {128, 0x200}, {0, 888}, {200, 888}, {0, 256}, {90, 760}};
    std::vector<Pixels> frames;
    for (const auto& view : views) {
        intro::clear_canvas(4000);
        intro::set_point_scale(static_cast<std::uint16_t>(view.step));
        intro::draw_point_object(static_cast<std::uint8_t>(view.angle), static_cast<std::int16_t>(count), 40, 25, 0,
                                 points);
        intro::present_canvas();
        frames.push_back(screen());
    }
    write_png(std::string(name) + ".png", montage(frames, 4));
    frames.clear();
    intro::make_tunnel_texture(0x22, 0x33, 0xBB, 0xEE);  // scene 2's tunnel
    for (const auto& view : views) {
        intro::clear_canvas(4000);
        intro::set_point_scale(static_cast<std::uint16_t>(view.step));
        intro::draw_point_object(static_cast<std::uint8_t>(view.angle), static_cast<std::int16_t>(count), 40, 25, 1,
                                 points);
        frames.push_back(over_tunnel(0, static_cast<std::uint16_t>(view.angle), 5));
    }
    write_png(std::string(name) + "_tunnel.png", montage(frames, 4));
}

void preview_tile() {
    Pixels tile{16, 16, std::vector<std::uint8_t>(16 * 16)};
    for (int t = 0; t < 8; ++t)
        for (int x = 0; x < 16; ++x) {
            tile.colour[at(16 * (2 * t) + x)] = intro::noise_pattern[16 * t + x] & 15;
            tile.colour[at(16 * (2 * t + 1) + x)] = intro::noise_pattern[16 * t + x] >> 4;
        }
    write_png("noise_pattern.png", tile);
    intro::clear_canvas(4000);
    intro::overlay_row = 0;
    intro::ticks_done = 0;
    intro::noise_pattern_screen();
    write_png("noise_pattern_screen.png", screen());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_preview OUT_DIR\n");
        return 2;
    }
    out_dir = argv[1];
    clear_screen();
    preview_scene0();
    preview_scene1();
    preview_globe();
    preview_points("points_a", intro::points_a, intro::points_a_count);
    preview_points("points_b", intro::points_b, intro::points_b_count);
    preview_tile();
    return 0;
}
