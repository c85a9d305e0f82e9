// Renders the stored crunched pictures as the screen shows them: each scene's
// layering drawn through the system's decoder into text memory, written as a
// 4000-byte page (OUT_DIR/NAME.bin) and turned into OUT_DIR/NAME.png by
// ansilove.
//
//   crunch_preview OUT_DIR
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/art.h"
#include "platform/video.h"
#include "screen/canvas.h"
#include "screen/pictures.h"

namespace {

// Runs a program found on PATH with `arguments` and waits for it; false,
// with the reason on stderr, unless it ran and exited with status 0.
bool run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int error = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        std::fprintf(stderr, "crunch_preview: cannot start %s: %s\n", argv[0], std::strerror(error));
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "crunch_preview: waiting for %s: %s\n", argv[0], std::strerror(errno));
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (WIFEXITED(status))
        std::fprintf(stderr, "crunch_preview: %s exited with status %d\n", argv[0], WEXITSTATUS(status));
    else std::fprintf(stderr, "crunch_preview: %s ended by signal %d\n", argv[0], WTERMSIG(status));
    return false;
}

// Draws the pictures in turn over a page of half blocks, as a scene does.
bool render(const std::string& directory, const std::string& name,
            std::initializer_list<intro::CrunchedPicture> layers) {
    intro::fill_half_blocks();
    for (const intro::CrunchedPicture& layer : layers) intro::draw_crunched(layer);
    const std::string bin = directory + "/" + name + ".bin";
    std::ofstream page(bin, std::ios::binary);
    page.write(reinterpret_cast<const char*>(intro::text_memory), sizeof intro::text_memory);
    page.close();
    if (!page) {
        std::fprintf(stderr, "crunch_preview: cannot write %s\n", bin.c_str());
        return false;
    }
    return run(
        {"ansilove", "-q", "-t", "bin", "-c", "80", "-i", "-b", "9", "-o", directory + "/" + name + ".png", bin});
}

}  // namespace

int main(int argc, char** argv) {
    using namespace intro;
    if (argc != 2) {
        std::fprintf(stderr, "usage: crunch_preview OUT_DIR\n");
        return 2;
    }
    const std::string out = argv[1];
    const bool ok = render(out, "titlebox_a", {pic_titlebox_a}) && render(out, "titlebox_b", {pic_titlebox_b}) &&
                    render(out, "helmet_full", {pic_helmet_full}) &&
                    render(out, "scene2_helmet_a", {pic_helmet_full, pic_figure_a, pic_line_a, pic_helmet_a}) &&
                    render(out, "scene2_helmet_b", {pic_helmet_full, pic_figure_a, pic_line_a, pic_helmet_b}) &&
                    render(out, "scene2_figure_b", {pic_helmet_full, pic_helmet_b, pic_line_b, pic_figure_b}) &&
                    render(out, "face_full", {pic_face_full}) &&
                    render(out, "scene3_head_a", {pic_face_full, pic_figure_a, pic_line_a, pic_head_a}) &&
                    render(out, "scene3_head_b", {pic_face_full, pic_figure_b, pic_line_a, pic_head_b}) &&
                    render(out, "title_big", {pic_title_big}) && render(out, "figure_cave", {pic_figure_cave});
    return ok ? 0 : 1;
}
