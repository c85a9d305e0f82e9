// The window test's tool (window_test.sh runs it):
//
//   window_test_tool prompt LIT.png DARK.png
//       runs the program up to its sound prompt with the console written
//       through the BIOS teletype, as the window does, and writes the page the
//       VGA then shows, with the cursor lit and dark.
//   window_test_tool match SHOT.png [--cursor COLUMN,ROW] REFERENCE...
//       prints the first reference that the screenshot of a window shows,
//       scaled to 4:3 as promised (the largest 4:3 place, centred, black
//       around it, sharp), or exits 1. A reference is a 720x400 PNG, or a
//       page of the show as --screen-at writes it raw (4000 bytes), which is
//       drawn here by the VGA renderer as the show has it: blinking off, the
//       cursor in the given cell (1-based), lit or dark.
//   window_test_tool close WINDOW_ID
//       asks the window manager to close the window, as a title bar's close
//       button or a task bar does (_NET_CLOSE_WINDOW to the root window; the
//       manager then sends the window WM_DELETE_WINDOW).
//   window_test_tool manager
//       exits 0 once a window manager runs on the display (it has set
//       _NET_SUPPORTING_WM_CHECK on the root window), else 1.
#include <X11/Xlib.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/png.h"
#include "platform/pc/machine.h"
#include "platform/pc/teletype.h"
#include "platform/pc/vga_palette.h"
#include "platform/pc/vga_text.h"
#include "program/entry.h"

namespace {

using namespace intro::host;
using intro::text_cells;
using intro::text_columns;
using intro::TextCell;

// The prompt's pages.

const char* lit_path = nullptr;
const char* dark_path = nullptr;

void teletype_console(const char* text) { teletype_write(text); }
bool write_page(const char* path, VgaPhase phase) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = write_screen_png(file, phase);
    return std::fclose(file) == 0 && written;
}

// The prompt reads its key once every text is on the screen.
std::uint8_t write_prompt_pages() {
    const bool written = write_page(lit_path, {true, true}) && write_page(dark_path, {false, true});
    if (!written) std::fprintf(stderr, "window_test_tool: cannot write the prompt's pages\n");
    std::exit(written ? 0 : 1);
}
bool nothing_pending() { return false; }
void nothing_to_take_over() {}

int write_prompt(const char* lit, const char* dark) {
    lit_path = lit;
    dark_path = dark;
    reset_machine();
    teletype_clear();
    install_backend({teletype_console, write_prompt_pages, nothing_pending, nothing_to_take_over});
    intro::run_intro();
    std::fprintf(stderr, "window_test_tool: the program never asked for its sound choice\n");
    return 1;
}

// Screenshots against references.

struct Colour {
    int red, green, blue;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;  // RGB
    Colour at(int x, int y) const {
        const std::uint8_t* p =
            &bytes[3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x))];
        return {p[0], p[1], p[2]};
    }
};

std::optional<Picture> read_png(const char* path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        std::fprintf(stderr, "window_test_tool: %s: %s\n", path, image.message);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGB;
    Picture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.bytes.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.bytes.data(), 0, nullptr)) {
        std::fprintf(stderr, "window_test_tool: %s: %s\n", path, image.message);
        return std::nullopt;
    }
    return picture;
}

struct Place {
    int x, y, width, height;
};

// The largest 4:3 rectangle in the screenshot, centred; its edges may round
// either way, so the pixel rows and columns along them are not judged.
Place four_by_three_place(int width, int height) {
    if (width * 3 >= height * 4) {
        const int place_width = (height * 4 + 1) / 3;
        return {(width - place_width) / 2, 0, place_width, height};
    }
    const int place_height = (width * 3 + 2) / 4;
    return {0, (height - place_height) / 2, width, place_height};
}

// The source dots a screen pixel may draw from when the picture is scaled
// sharply: those under the pixel's own footprint, never further.
struct Span {
    int first, last;
};
Span footprint(int screen_offset, int place_size, int source_size) {
    const double scale = static_cast<double>(source_size) / place_size;
    const double centre = (screen_offset + 0.5) * scale;
    const double half = 0.5 * scale;
    const int first = std::clamp(static_cast<int>(centre - half), 0, source_size - 1);
    // Half open: a footprint that ends exactly on a dot's edge does not reach it.
    int last = static_cast<int>(centre + half);
    if (last == centre + half) --last;
    return {first, std::clamp(last, first, source_size - 1)};
}

constexpr int rounding = 1;  // a blend may round a unit either way

struct Verdict {
    long bars_wrong = 0;
    long pixels_wrong = 0;
    std::string examples;  // the first wrong pixels
    bool matched() const { return bars_wrong == 0 && pixels_wrong == 0; }
};

Verdict compare(const Picture& shot, const Picture& reference, long give_up_after) {
    Verdict verdict;
    const Place place = four_by_three_place(shot.width, shot.height);
    for (int y = 0; y < shot.height && verdict.pixels_wrong + verdict.bars_wrong <= give_up_after; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const bool on_edge = x == place.x - 1 || x == place.x || x == place.x + place.width - 1 ||
                                 x == place.x + place.width || y == place.y - 1 || y == place.y ||
                                 y == place.y + place.height - 1 || y == place.y + place.height;
            if (on_edge) continue;
            const Colour seen = shot.at(x, y);
            const bool inside = x > place.x && x < place.x + place.width && y > place.y && y < place.y + place.height;
            if (!inside) {
                if (seen.red != 0 || seen.green != 0 || seen.blue != 0) ++verdict.bars_wrong;
                continue;
            }
            const Span columns = footprint(x - place.x, place.width, reference.width);
            const Span rows = footprint(y - place.y, place.height, reference.height);
            Colour low{255, 255, 255}, high{0, 0, 0};
            for (int row = rows.first; row <= rows.last; ++row) {
                for (int column = columns.first; column <= columns.last; ++column) {
                    const Colour dot = reference.at(column, row);
                    low = {std::min(low.red, dot.red), std::min(low.green, dot.green), std::min(low.blue, dot.blue)};
                    high = {std::max(high.red, dot.red), std::max(high.green, dot.green),
                            std::max(high.blue, dot.blue)};
                }
            }
            auto within = [](int value, int least, int most) {
                return value >= least - rounding && value <= most + rounding;
            };
            if (!within(seen.red, low.red, high.red) || !within(seen.green, low.green, high.green) ||
                !within(seen.blue, low.blue, high.blue)) {
                if (verdict.pixels_wrong < 3) {
                    char example[160];
                    std::snprintf(example, sizeof example,
                                  "\n  (%d,%d) shows %d,%d,%d; dots %d-%d of lines %d-%d span %d,%d,%d to %d,%d,%d", x,
                                  y, seen.red, seen.green, seen.blue, columns.first, columns.last, rows.first,
                                  rows.last, low.red, low.green, low.blue, high.red, high.green, high.blue);
                    verdict.examples += example;
                }
                ++verdict.pixels_wrong;
            }
        }
    }
    return verdict;
}

Picture picture_of(const std::uint8_t* indices) {
    Picture picture;
    picture.width = vga_width;
    picture.height = vga_height;
    picture.bytes.resize(3 * vga_width * vga_height);
    for (std::size_t i = 0; i < vga_width * vga_height; ++i) {
        const auto& colour = vga_palette[indices[i]];
        picture.bytes[3 * i] = colour.red;
        picture.bytes[3 * i + 1] = colour.green;
        picture.bytes[3 * i + 2] = colour.blue;
    }
    return picture;
}

// A page of the show, and what the screenshot shows in the middle of each
// cell's halves: pages whose half-block cells differ there are passed over
// before any pixel is drawn.
struct Samples {
    Colour upper[text_cells], lower[text_cells];
};

Samples samples_of(const Picture& shot) {
    Samples samples{};
    const Place place = four_by_three_place(shot.width, shot.height);
    auto screen = [](int dot, int offset, int size, int source_size) {
        return offset + static_cast<int>((dot + 0.5) * size / source_size);
    };
    for (int cell = 0; cell < text_cells; ++cell) {
        const int dot = cell % text_columns * vga_cell_width + vga_cell_width / 2;
        const int line = cell / text_columns * vga_cell_height;
        const int x = screen(dot, place.x, place.width, vga_width);
        samples.upper[cell] = shot.at(x, screen(line + 3, place.y, place.height, vga_height));
        samples.lower[cell] = shot.at(x, screen(line + 11, place.y, place.height, vga_height));
    }
    return samples;
}

bool same(Colour seen, const intro::host::Rgb& colour) {
    return std::abs(seen.red - colour.red) <= rounding && std::abs(seen.green - colour.green) <= rounding &&
           std::abs(seen.blue - colour.blue) <= rounding;
}

bool half_blocks_agree(const TextCell* page, const Samples& samples) {
    constexpr std::uint8_t upper_half_block = 0xDF;
    for (int cell = 0; cell < text_cells; ++cell) {
        if (page[cell].character != upper_half_block) continue;
        if (!same(samples.upper[cell], vga_palette[page[cell].attribute & 0x0F]) ||
            !same(samples.lower[cell], vga_palette[page[cell].attribute >> 4]))
            return false;
    }
    return true;
}

std::optional<std::vector<TextCell>> read_page(const char* path) {
    std::vector<TextCell> page(text_cells);
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return std::nullopt;
    const bool whole =
        std::fread(page.data(), sizeof(TextCell), text_cells, file) == text_cells && std::fgetc(file) == EOF;
    std::fclose(file);
    if (!whole) return std::nullopt;
    return page;
}

// The pictures a reference may show: a PNG's own, or a page's with the
// cursor lit and dark.
std::optional<std::vector<Picture>> looks_of(const char* path, const Samples& samples,
                                             std::optional<std::pair<int, int>> cursor, bool& passed_over) {
    passed_over = false;
    if (std::string(path).ends_with(".png")) {
        std::optional<Picture> picture = read_png(path);
        if (!picture) return std::nullopt;
        if (picture->width != vga_width || picture->height != vga_height) {
            std::fprintf(stderr, "window_test_tool: %s is not %dx%d\n", path, vga_width, vga_height);
            return std::nullopt;
        }
        return std::vector<Picture>{*picture};
    }
    const std::optional<std::vector<TextCell>> page = read_page(path);
    if (!page) {
        std::fprintf(stderr, "window_test_tool: %s is not a text page\n", path);
        return std::nullopt;
    }
    std::vector<Picture> looks;
    if (!half_blocks_agree(page->data(), samples)) {
        passed_over = true;
        return looks;
    }
    static std::uint8_t indices[vga_width * vga_height];
    const VgaScreen screen{page->data(), cursor ? cursor->first - 1 : -1, cursor ? cursor->second - 1 : -1, false};
    for (const bool lit : {true, false}) {
        render_vga_indices(screen, {lit, true}, indices, vga_width);
        looks.push_back(picture_of(indices));
    }
    return looks;
}

int match(int argc, char** argv) {
    const std::optional<Picture> shot = read_png(argv[2]);
    if (!shot) return 2;
    std::optional<std::pair<int, int>> cursor;
    int first_reference = 3;
    if (argc > 4 && std::strcmp(argv[3], "--cursor") == 0) {
        int column = 0, row = 0;
        if (std::sscanf(argv[4], "%d,%d", &column, &row) != 2) return 2;
        cursor = {column, row};
        first_reference = 5;
    }
    const Samples samples = samples_of(*shot);
    Verdict best{-1, -1, {}};
    std::string best_name;
    long passed_over = 0;
    for (int i = first_reference; i < argc; ++i) {
        bool skipped = false;
        const std::optional<std::vector<Picture>> looks = looks_of(argv[i], samples, cursor, skipped);
        if (!looks) return 2;
        passed_over += skipped;
        for (const Picture& look : *looks) {
            // Most references are far off; a few hundred wrong pixels settle it.
            const Verdict verdict = compare(*shot, look, best.pixels_wrong < 0 ? 1L << 40 : 500);
            if (verdict.matched()) {
                std::printf("%s\n", argv[i]);
                return 0;
            }
            if (best.pixels_wrong < 0 ||
                verdict.pixels_wrong + verdict.bars_wrong < best.pixels_wrong + best.bars_wrong) {
                best = verdict;
                best_name = argv[i];
            }
        }
    }
    if (best_name.empty()) {
        std::fprintf(stderr, "window_test_tool: %s (%dx%d): every page differs in its half blocks\n", argv[2],
                     shot->width, shot->height);
        return 1;
    }
    std::fprintf(stderr,
                 "window_test_tool: %s (%dx%d) matches no reference (%ld pages differ in their half blocks); "
                 "nearest %s: %ld pixels and %ld bar pixels wrong%s\n",
                 argv[2], shot->width, shot->height, passed_over, best_name.c_str(), best.pixels_wrong, best.bars_wrong,
                 best.examples.c_str());
    return 1;
}

// The window manager.

Display* open_display() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) std::fprintf(stderr, "window_test_tool: no display\n");
    return display;
}

int close_window(const char* id) {
    Display* display = open_display();
    if (!display) return 2;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::strtoul(id, nullptr, 0);
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // asked by the user, through a pager or a task bar
    const bool sent = XSendEvent(display, DefaultRootWindow(display), False,
                                 SubstructureRedirectMask | SubstructureNotifyMask, &event) != 0;
    XCloseDisplay(display);
    return sent ? 0 : 1;
}

int manager_running() {
    Display* display = open_display();
    if (!display) return 2;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* value = nullptr;
    const bool set =
        XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False),
                           0, 1, False, AnyPropertyType, &type, &format, &items, &left, &value) == Success &&
        items == 1;
    if (value) XFree(value);
    XCloseDisplay(display);
    return set ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "prompt" && argc == 4) return write_prompt(argv[2], argv[3]);
    if (command == "match" && argc >= 4) return match(argc, argv);
    if (command == "close" && argc == 3) return close_window(argv[2]);
    if (command == "manager" && argc == 2) return manager_running();
    std::fprintf(stderr,
                 "usage: window_test_tool prompt LIT.png DARK.png | match SHOT.png [--cursor C,R] REFERENCE... | "
                 "close WINDOW_ID | manager\n");
    return 2;
}
