// The show's typed words, read off a headless run as it plays: after each
// pass, the big-font writer's pen and the canvas tell which letter was typed
// where, and the canvas and the page tell how long each row of letters stays
// on the screen. What the subtitles are made of.
//
// A row is one line of letters on the screen, as the writer's pen lays
// them: a text that wraps makes two rows. It begins with the first frame
// that shows its first letter (the pass after the beat that typed it) and
// ends after the last frame that shows all of its letters whole: then a
// dissolve, a clear, a picture over them or the window scrolled past them
// has taken it away for good. (A frame in between that hides it, a noise
// band sliding over to the next line, does not end it.)
// Letters count as shown where the page holds the half block with every
// bit of the letter's cell set (the effects OR the canvas over their own
// colours).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/video.h"

namespace intro::host {

struct TypedRow {
    int scene = 0;
    std::uint64_t first_tick = 0;  // the first frame showing its first letter
    std::uint64_t end_tick = 0;    // the frame after the last that shows it whole (or the run's end)
    std::string text;              // UTF-8 as typed: capitals, Ä and Ö, - ! 8 1 ", spaces between words
};

// What the watcher reads after a pass: the show's own state.
struct WriterView {
    const std::uint8_t* canvas;  // canvas_columns x canvas_rows, cell layout where letters are
    std::uint8_t pen_x, pen_y;
    std::uint8_t overlay_row;  // the canvas row the page's row 0 shows
    int scene;
    const TextCell* page;  // text_cells
};

// The show's state now, as the watcher reads it.
WriterView writer_view_now();

class TypedTextWatcher {
public:
    // After the pass of `tick` (one beat a pass at most: a run without keys).
    void after_pass(std::uint64_t tick, const WriterView& view);
    // Every row, in the order typed; those still shown end at `end_tick`.
    // Rows of nothing but blanks, or never shown, are left out.
    std::vector<TypedRow> finish(std::uint64_t end_tick);

private:
    struct Letter {
        int x, y;           // canvas column and row of its box
        std::uint8_t code;  // the letter code (glyph, bit 5 the dots)
    };
    struct Row {
        TypedRow typed;
        std::vector<Letter> letters;
        int next_x = 0;
        std::optional<std::uint64_t> last_shown;  // the last frame that showed it whole
    };
    static bool letter_at(const std::uint8_t* canvas, int x, int y, std::uint8_t& code);
    bool shown(const Row& row, const WriterView& view) const;
    static bool visible(const Letter& letter);

    std::vector<Row> rows_;
    std::vector<std::uint8_t> canvas_before_;  // as the pass's frame drew it
    int overlay_row_before_ = 0;
    std::uint64_t last_tick_ = 0;
    int pen_x_ = -1, pen_y_ = -1;
};

// A letter code as text: "A" ... "Z", "Ä", "Ö", " ", "-", "!", "8", "1", "\"".
std::string letter_text(std::uint8_t code);

}  // namespace intro::host
