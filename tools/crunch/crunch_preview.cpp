// Renders the stored crunched pictures as the screen shows them: each scene's
// layering drawn through the system's decoder into text memory, written as a
// 4000-byte page (OUT_DIR/NAME.bin) and turned into OUT_DIR/NAME.png by
// ansilove.
//
//   crunch_preview OUT_DIR
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>

#include "data/art.h"
#include "platform/video.h"
#include "screen/canvas.h"
#include "screen/pictures.h"

namespace {

struct Layer {
    const std::uint8_t* data;
    std::uint16_t start;
    std::uint16_t length;
};

template <std::size_t N>
Layer at(const std::uint8_t (&data)[N], std::uint16_t start) {
    return {data, start, static_cast<std::uint16_t>(N)};
}

constexpr std::uint16_t line_start = 0x280;
constexpr std::uint16_t helmet_start = 0x38A;
constexpr std::uint16_t head_start = 0x38C;
constexpr std::uint16_t figure_start = 0x46E;

bool render(const std::string& directory, const std::string& name, std::initializer_list<Layer> layers) {
    intro::fill_half_blocks();
    for (const Layer& layer : layers) intro::draw_crunched(layer.data, layer.start, layer.length);
    const std::string bin = directory + "/" + name + ".bin";
    std::ofstream(bin, std::ios::binary)
        .write(reinterpret_cast<const char*>(intro::text_memory), sizeof intro::text_memory);
    const std::string command = "ansilove -q -t bin -c 80 -i -b 9 -o '" + directory + "/" + name + ".png' '" + bin + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "crunch_preview: '%s' failed\n", command.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace intro;
    if (argc != 2) {
        std::fprintf(stderr, "usage: crunch_preview OUT_DIR\n");
        return 2;
    }
    const std::string out = argv[1];
    const bool ok =
        render(out, "titlebox_a", {at(pic_titlebox_a, 0)}) && render(out, "titlebox_b", {at(pic_titlebox_b, 0)}) &&
        render(out, "helmet_full", {at(pic_helmet_full, 0)}) &&
        render(out, "scene2_helmet_a",
               {at(pic_helmet_full, 0), at(pic_figure_a, figure_start), at(pic_line_a, line_start),
                at(pic_helmet_a, helmet_start)}) &&
        render(out, "scene2_helmet_b",
               {at(pic_helmet_full, 0), at(pic_figure_a, figure_start), at(pic_line_a, line_start),
                at(pic_helmet_b, helmet_start)}) &&
        render(out, "scene2_figure_b",
               {at(pic_helmet_full, 0), at(pic_helmet_b, helmet_start), at(pic_line_b, line_start),
                at(pic_figure_b, figure_start)}) &&
        render(out, "face_full", {at(pic_face_full, 0)}) &&
        render(out, "scene3_head_a",
               {at(pic_face_full, 0), at(pic_figure_a, figure_start), at(pic_line_a, line_start),
                at(pic_head_a, head_start)}) &&
        render(out, "scene3_head_b",
               {at(pic_face_full, 0), at(pic_figure_b, figure_start), at(pic_line_a, line_start),
                at(pic_head_b, head_start)}) &&
        render(out, "title_big", {at(pic_title_big, 0)}) && render(out, "figure_cave", {at(pic_figure_cave, 0)});
    return ok ? 0 : 1;
}
