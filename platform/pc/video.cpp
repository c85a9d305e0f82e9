#include "platform/video.h"

#include "platform/pc/internal.h"
#include "platform/pc/machine.h"

namespace intro {

TextCell text_memory[text_cells];

namespace {
struct VideoState {
    bool text_mode = false;
    bool blink_disabled = false;
    std::uint8_t cursor_column = 1;
    std::uint8_t cursor_row = 1;
} video;
}  // namespace

void set_text_mode() {
    // Mode 3 clears the page and re-enables blinking, as the BIOS does.
    for (TextCell& cell : text_memory) cell = {0x20, 0x07};
    video.text_mode = true;
    video.blink_disabled = false;
    video.cursor_column = 1;
    video.cursor_row = 1;
    host::backend().enter_text_mode();
}

void clear_text_screen() {
    for (TextCell& cell : text_memory) cell = {0x20, 0x07};
}

void disable_blink() { video.blink_disabled = true; }

void place_cursor(std::uint8_t column, std::uint8_t row) {
    video.cursor_column = column;
    video.cursor_row = row;
}

namespace host {
bool text_mode_set() { return video.text_mode; }
bool blink_disabled() { return video.blink_disabled; }
std::uint8_t cursor_column() { return video.cursor_column; }
std::uint8_t cursor_row() { return video.cursor_row; }
void reset_video() {
    video = VideoState{};
    for (TextCell& cell : text_memory) cell = {0, 0};
}
}  // namespace host

}  // namespace intro
