#include "platform/host/terminal/screen.h"

#include <sys/ioctl.h>

#include <string>
#include <vector>

#include "platform/host/terminal/page_encoder.h"
#include "platform/host/terminal/too_small.h"
#include "platform/host/terminal/tty.h"
#include "platform/pc/machine.h"
#include "platform/video.h"

namespace intro::host {

namespace {

struct Screen {
    // What the page looks like on the terminal; valid only while nothing else drew on it.
    PageEncoder encoder;
    int width = 0, height = 0;
} screen;

void measure_window() {
    winsize size{};
    if (::ioctl(tty_output_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        screen.width = size.ws_col;
        screen.height = size.ws_row;
    } else {
        screen.width = text_columns;
        screen.height = text_rows;
    }
}

bool page_fits() { return screen.width >= text_columns && screen.height >= text_rows; }

void clear_window() { write_all("\x1b[0;" + screen.encoder.colours.background[0] + "m\x1b[2J"); }

void show_too_small() {
    clear_window();
    const std::vector<std::string> lines = too_small_message(screen.width, screen.height);
    const int top = (screen.height - static_cast<int>(lines.size())) / 2;
    std::string out = "\x1b[0m";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int left = (screen.width - static_cast<int>(lines[i].size())) / 2;
        out +=
            "\x1b[" + std::to_string(top + static_cast<int>(i) + 1) + ";" + std::to_string(left + 1) + "H" + lines[i];
    }
    write_all(out);
}

}  // namespace

void prepare_screen(ColourDepth depth) {
    screen.width = screen.height = 0;
    prepare_encoder(screen.encoder, depth);
}

void present_page() {
    if (take_redraw_request()) {
        measure_window();
        if (page_fits()) clear_window();
        else show_too_small();
        const int left = (screen.width - text_columns) / 2;
        forget_terminal(screen.encoder, (screen.height - text_rows) / 2, left, left + text_columns == screen.width);
    }
    if (!page_fits()) return;
    encode_page(screen.encoder, text_memory, cursor_column(), cursor_row(), blink_disabled());
    if (screen.encoder.length > 0) write_all(screen.encoder.out, screen.encoder.length);
}

}  // namespace intro::host
