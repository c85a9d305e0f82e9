// Writes the stored VGA font: the 256 glyphs of code page 437, 8x16, as the
// IBM VGA's character generator holds them in mode 3.
//
//   vga_font_extract OUT.cpp
//
// The glyphs come from libansilove's "IBM PC 80x25" font (Debian's
// libansilove, BSD-2-Clause). The library keeps its fonts inside and offers no
// call that hands them out, so this renders a specimen page through its public
// binary-format renderer (every character once, white on black, 8-pixel cells)
// and reads each cell of the picture back as a glyph: a lit pixel is a set bit.
#include <ansilove.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/video.h"

namespace {

constexpr int glyph_count = 256;
constexpr int glyph_width = 8;
constexpr int glyph_height = 16;
constexpr int specimen_columns = 16;  // characters 16 * r ... 16 * r + 15 on text row r

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "vga_font_extract: %s\n", message.c_str());
    std::exit(1);
}

using Font = std::uint8_t[glyph_count][glyph_height];

void read_font(Font& font) {
    static std::uint8_t page[intro::text_cells * 2];
    for (int cell = 0; cell < intro::text_cells; ++cell) {
        page[2 * cell] = ' ';
        page[2 * cell + 1] = 0x0F;
    }
    for (int code = 0; code < glyph_count; ++code) {
        const int row = code / specimen_columns, column = code % specimen_columns;
        page[2 * (row * intro::text_columns + column)] = static_cast<std::uint8_t>(code);
    }

    ansilove_ctx context{};
    ansilove_options options{};
    if (ansilove_init(&context, &options) != 0) fail("ansilove_init failed");
    context.buffer = page;
    context.length = sizeof page;
    options.columns = intro::text_columns;
    options.bits = glyph_width;
    options.font = ANSILOVE_FONT_CP437;
    options.icecolors = true;
    if (ansilove_binary(&context, &options) != 0) fail(std::string("libansilove: ") + ansilove_error(&context));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, context.png.buffer, static_cast<png_size_t>(context.png.length)))
        fail(std::string("reading libansilove's picture: ") + image.message);
    image.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        fail(std::string("reading libansilove's picture: ") + image.message);
    ansilove_clean(&context);

    const unsigned want_width = intro::text_columns * glyph_width, want_height = intro::text_rows * glyph_height;
    if (image.width != want_width || image.height != want_height)
        fail("libansilove drew " + std::to_string(image.width) + "x" + std::to_string(image.height) + ", not " +
             std::to_string(want_width) + "x" + std::to_string(want_height) + ": not an 8x16 font");
    for (std::size_t code = 0; code < glyph_count; ++code) {
        const std::size_t left = code % specimen_columns * glyph_width, top = code / specimen_columns * glyph_height;
        for (std::size_t line = 0; line < glyph_height; ++line) {
            std::uint8_t bits = 0;
            for (std::size_t x = 0; x < glyph_width; ++x)
                if (pixels[(top + line) * image.width + left + x] != 0) bits |= static_cast<std::uint8_t>(0x80 >> x);
            font[code][line] = bits;
        }
    }
}

constexpr const char* notice =
    "// The glyphs: libansilove's \"IBM PC 80x25\" font, from the Debian package\n"
    "// libansilove " ANSILOVE_VERSION
    " (https://www.ansilove.org), under this licence:\n"
    "//\n"
    "//   Copyright (c) 2011-2019 Stefan Vogt, Brian Cassidy\n"
    "//   Copyright (c) 2011-2022 Frederic Cambus\n"
    "//   All rights reserved.\n"
    "//\n"
    "//   Redistribution and use in source and binary forms, with or without\n"
    "//   modification, are permitted provided that the following conditions are met:\n"
    "//\n"
    "//   * Redistributions of source code must retain the above copyright\n"
    "//     notice, this list of conditions and the following disclaimer.\n"
    "//\n"
    "//   * Redistributions in binary form must reproduce the above copyright\n"
    "//     notice, this list of conditions and the following disclaimer in the\n"
    "//     documentation and/or other materials provided with the distribution.\n"
    "//\n"
    "//   THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS \"AS IS\"\n"
    "//   AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE\n"
    "//   IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE\n"
    "//   ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT HOLDER OR CONTRIBUTORS\n"
    "//   BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR\n"
    "//   CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF\n"
    "//   SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS\n"
    "//   INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN\n"
    "//   CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE)\n"
    "//   ARISING IN ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE\n"
    "//   POSSIBILITY OF SUCH DAMAGE.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vga_font_extract OUT.cpp\n");
        return 2;
    }
    static Font font;
    read_font(font);

    std::ostringstream out;
    out << "// generated by vga_font_extract (tools/font); do not edit.\n"
        << notice << "#include \"platform/pc/vga_text.h\"\n\nnamespace intro::host {\n\n"
        << "// One glyph a line, 0x00 to 0xFF; byte n is scan line n, bit 7 the leftmost pixel.\n"
        << "const std::uint8_t vga_font[256][16] = {\n";
    for (const auto& glyph : font) {
        out << "    {";
        for (int line = 0; line < glyph_height; ++line) {
            char text[8];
            std::snprintf(text, sizeof text, "0x%02X", glyph[line]);
            out << (line ? ", " : "") << text;
        }
        out << "},\n";
    }
    out << "};\n\n}  // namespace intro::host\n";

    std::ofstream file(argv[1], std::ios::binary);
    file << out.str();
    if (!file.flush()) fail(std::string("cannot write '") + argv[1] + "'");
    return 0;
}
