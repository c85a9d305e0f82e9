// PNG files read back for tests with libpng itself: every pixel as RGB, and
// the palette when the file has one.
#pragma once
#include <gtest/gtest.h>
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace intro::testing {

struct Rgb {
    std::uint8_t red, green, blue;
    bool operator==(const Rgb&) const = default;
};

struct PngPicture {
    unsigned width = 0, height = 0;
    std::vector<Rgb> pixels;
    std::vector<Rgb> colour_map;  // empty unless the file has a palette
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)]; }
};

inline PngPicture read_png(const std::string& path) {
    PngPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return picture;
    }
    const bool has_colour_map = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    picture.width = image.width;
    picture.height = image.height;
    if (has_colour_map) {
        // Read once as palette indices to see the palette itself...
        std::vector<std::uint8_t> indices(image.width * image.height);
        std::vector<Rgb> colour_map(image.colormap_entries);
        image.format = PNG_FORMAT_RGB_COLORMAP;
        png_image_finish_read(&image, nullptr, indices.data(), 0, colour_map.data());
        picture.colour_map = colour_map;
        for (const std::uint8_t index : indices) picture.pixels.push_back(colour_map[index]);
    } else {
        image.format = PNG_FORMAT_RGB;
        picture.pixels.resize(image.width * image.height);
        png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr);
    }
    return picture;
}

}  // namespace intro::testing
