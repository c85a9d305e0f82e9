#include "platform/host/typed_text.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "core/scene_clock.h"
#include "data/tables.h"
#include "screen/canvas.h"
#include "writer/writer.h"

namespace intro::host {

namespace {

constexpr int glyph_width = 4;
constexpr int glyph_rows = 3;
constexpr int glyph_bytes = glyph_width * glyph_rows;
constexpr int glyph_count = 32;
constexpr int pen_glyph = letter_pen & 0x1F;
constexpr std::uint8_t diaeresis = 0x20;
constexpr std::uint8_t dot_cell = 0x0F;
constexpr int column_max = canvas_columns - glyph_width;  // 76
// The writer's wrap: past column 76 the pen goes back 76 columns, a row down.
constexpr int wrap_columns = 76;
constexpr int row_step = 4;

bool box_is_glyph(const std::uint8_t* canvas, int x, int y, int glyph) {
    for (int r = 0; r < glyph_rows; ++r)
        if (std::memcmp(canvas + (y + r) * canvas_columns + x, glyph_table + glyph * glyph_bytes + r * glyph_width,
                        glyph_width) != 0)
            return false;
    return true;
}

bool inside(int x, int y) { return x >= 0 && x <= column_max && y >= 0 && y + glyph_rows <= canvas_rows; }

bool has_dots(const std::uint8_t* canvas, int x, int y) {
    return y >= 1 && canvas[(y - 1) * canvas_columns + x] == dot_cell &&
           canvas[(y - 1) * canvas_columns + x + 2] == dot_cell;
}

}  // namespace

WriterView writer_view_now() { return {canvas, pen_x, pen_y, overlay_row, scene_index, text_memory}; }

std::string letter_text(std::uint8_t code) {
    const int glyph = code & 0x1F;
    const bool dots = code & diaeresis;
    if (glyph == 0) return dots ? "\"" : " ";
    if (glyph <= 26) {
        const char capital = static_cast<char>('A' + glyph - 1);
        if (!dots) return std::string(1, capital);
        if (capital == 'A') return "\u00C4";
        if (capital == 'O') return "\u00D6";
        return std::string(1, capital) + "\u0308";
    }
    static const char* const signs[] = {"\u2588", "-", "!", "8", "1"};  // the pen, then 28-31
    return signs[glyph - pen_glyph];
}

// A blank shows nothing; its dots (a quotation mark) do.
bool TypedTextWatcher::visible(const Letter& letter) { return (letter.code & 0x1F) != 0 || (letter.code & diaeresis); }

bool TypedTextWatcher::letter_at(const std::uint8_t* canvas, int x, int y, std::uint8_t& code) {
    if (!inside(x, y)) return false;
    for (int glyph = 0; glyph < glyph_count; ++glyph) {
        if (glyph == pen_glyph || !box_is_glyph(canvas, x, y, glyph)) continue;
        code = static_cast<std::uint8_t>(0x40 | glyph | (has_dots(canvas, x, y) ? diaeresis : 0));
        return true;
    }
    return false;
}

// Whether the frame of this pass shows every letter of `row` whole: the
// canvas as that frame drew it holds its glyphs and dots, and the page shows
// them, in their columns, some rows up: the overlay's window shows canvas
// row overlay_row at the top, the noise bands their own rows.
bool TypedTextWatcher::shown(const Row& row, const WriterView& view) const {
    const std::uint8_t* canvas = canvas_before_.data();
    for (const Letter& letter : row.letters) {
        std::uint8_t now = 0;
        if (visible(letter) && (!letter_at(canvas, letter.x, letter.y, now) || now != letter.code)) return false;
    }
    const auto shows_at = [&](int rows_up) {
        for (const Letter& letter : row.letters) {
            if (!visible(letter)) continue;
            for (int r = (letter.code & diaeresis) ? -1 : 0; r < glyph_rows; ++r) {
                const int canvas_row = letter.y + r;
                const int page_row = canvas_row - rows_up;
                for (int j = 0; j < glyph_width; ++j) {
                    const std::uint8_t bits = canvas[canvas_row * canvas_columns + letter.x + j];
                    if (bits == 0) continue;
                    if (page_row < 0 || page_row >= text_rows) return false;
                    const TextCell& cell = view.page[page_row * text_columns + letter.x + j];
                    if (cell.character != half_block || (cell.attribute & bits) != bits) return false;
                }
            }
        }
        return true;
    };
    if (shows_at(overlay_row_before_)) return true;
    for (int rows_up = 0; rows_up < canvas_rows; ++rows_up)
        if (rows_up != overlay_row_before_ && shows_at(rows_up)) return true;
    return false;
}

void TypedTextWatcher::after_pass(std::uint64_t tick, const WriterView& view) {
    // This pass's frame was drawn from the canvas and the window as the
    // pass before left them.
    if (canvas_before_.empty()) {
        canvas_before_.assign(view.canvas, view.canvas + canvas_columns * canvas_rows);
        overlay_row_before_ = view.overlay_row;
    }
    last_tick_ = tick;
    for (Row& row : rows_)
        if (row.typed.first_tick <= tick && shown(row, view)) row.last_shown = tick;

    // A letter typed: the pen moved one glyph on from where it stood, or
    // (a newline in the same beat) stands drawn one glyph on from a letter.
    const int pen_x = view.pen_x, pen_y = view.pen_y;
    const auto step = [](int x, int y) {
        return x + glyph_width > column_max ? std::pair{x + glyph_width - wrap_columns, y + row_step}
                                            : std::pair{x + glyph_width, y};
    };
    std::uint8_t code = 0;
    std::optional<std::pair<int, int>> typed_at;
    if (pen_x_ >= 0 && std::pair{pen_x, pen_y} == step(pen_x_, pen_y_) &&
        letter_at(view.canvas, pen_x_, pen_y_, code)) {
        typed_at = std::pair{pen_x_, pen_y_};
    } else if ((pen_x != pen_x_ || pen_y != pen_y_) && inside(pen_x, pen_y) &&
               box_is_glyph(view.canvas, pen_x, pen_y, pen_glyph)) {
        for (const auto& at :
             {std::pair{pen_x - glyph_width, pen_y}, std::pair{pen_x + wrap_columns - glyph_width, pen_y - row_step}})
            if (!typed_at && step(at.first, at.second) == std::pair{pen_x, pen_y} &&
                letter_at(view.canvas, at.first, at.second, code))
                typed_at = at;
    }
    if (typed_at) {
        const auto [x, y] = *typed_at;
        Row* row = rows_.empty() ? nullptr : &rows_.back();
        if (!row || row->typed.scene != view.scene || row->letters.back().y != y || row->next_x != x) {
            rows_.push_back({});
            row = &rows_.back();
            row->typed.scene = view.scene;
            row->typed.first_tick = tick + 1;
        }
        row->letters.push_back({x, y, code});
        row->next_x = x + glyph_width;
    }
    pen_x_ = pen_x;
    pen_y_ = pen_y;
    overlay_row_before_ = view.overlay_row;
    canvas_before_.assign(view.canvas, view.canvas + canvas_columns * canvas_rows);
}

std::vector<TypedRow> TypedTextWatcher::finish(std::uint64_t end_tick) {
    std::vector<TypedRow> typed;
    for (Row& row : rows_) {
        if (!row.last_shown) continue;
        // Still on the last frame: on until the run's end.
        row.typed.end_tick = *row.last_shown == last_tick_ ? end_tick : std::min(*row.last_shown + 1, end_tick);
        std::string text;
        for (const Letter& letter : row.letters) {
            const std::string letter_string = letter_text(letter.code);
            // Words apart by one space, however many blanks were typed.
            if (letter_string == " " && (text.empty() || text.back() == ' ')) continue;
            text += letter_string;
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (text.empty()) continue;
        row.typed.text = text;
        typed.push_back(row.typed);
    }
    return typed;
}

}  // namespace intro::host
