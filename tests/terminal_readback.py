#!/usr/bin/env python3
"""What a terminal shows, read back from tmux, against a text page.

    terminal_readback.py still-ticks HASHES LAST_TICK
        the middle tick of every run of at least 150 passes with one page
        hash up to LAST_TICK, one a line (HASHES from --headless --hashes)
    terminal_readback.py compare PAGE CAPTURE DEPTH TOP LEFT
        PAGE: the 4000 bytes of text memory (--screen-at TICK:FILE);
        CAPTURE: tmux capture-pane -p -e -N; DEPTH: 24bit or 16; the page's
        cell (0, 0) at window row TOP, column LEFT. Exit 0 when every cell
        looks as the page says, else the cells that differ.
    terminal_readback.py index DEPTH INDEX PAGE...
        writes to INDEX how each PAGE (named ...-TICK) looks at DEPTH, for which
    terminal_readback.py which CAPTURE TOP LEFT INDEX
        the tick of the first page in INDEX that the capture shows, as
        compare judges it; exit 1 when it shows none of them
    terminal_readback.py painted CAPTURE DEPTH TOP LEFT
        exit 0 when every cell of the page's place shows colours of the
        sixteen at DEPTH (24bit, 16, or any: none of the terminal's defaults)

A cell is compared as the viewer sees it: an upper or lower half block, a
full block or a blank is its two half colours (a blank shows its background,
a full block its foreground), any other glyph is itself and its colours.
"""
import hashlib
import json
import re
import sys

# The VGA's text colours.
VGA_RGB = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0),
           (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85),
           (255, 85, 255), (255, 255, 85), (255, 255, 255)]
# ANSI colour numbers run red, green, yellow, blue; the VGA's blue, green, cyan, red.
VGA_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
# Code page 437's symbols below 0x20 and at 0x7F, as the VGA draws them.
LOW_SYMBOLS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def cp437_glyph(byte):
    if byte < 0x20:
        return LOW_SYMBOLS[byte]
    if byte == 0x7F:
        return "⌂"
    if byte == 0xFF:
        return " "
    return bytes([byte]).decode("cp437")


def cube_rgb(index):
    if index < 16:
        return ("ansi", index)
    if index >= 232:
        grey = 8 + 10 * (index - 232)
        return ("rgb", grey, grey, grey)
    levels = [0, 95, 135, 175, 215, 255]
    index -= 16
    return ("rgb", levels[index // 36], levels[index // 6 % 6], levels[index % 6])


def expected_colour(vga, depth):
    if depth == "24bit":
        return ("rgb",) + VGA_RGB[vga]
    return ("ansi", VGA_TO_ANSI[vga & 7] + (8 if vga & 8 else 0))


def look(glyph, foreground, background, blink):
    if not blink:
        if glyph == "▀":
            return ("halves", foreground, background)
        if glyph == "▄":
            return ("halves", background, foreground)
        if glyph == "█":
            return ("halves", foreground, foreground)
        if glyph == " ":
            return ("halves", background, background)
    return ("glyph", glyph, foreground, background, blink)


def parse_capture(text):
    """Rows of (glyph, foreground, background, blink) from tmux's read-back."""
    rows = []
    foreground = background = ("default",)
    blink = False
    for line in text.split("\n"):
        row = []
        for match in re.finditer(r"\x1b\[([0-9;:]*)m|([^\x1b])", line):
            if match.group(2) is not None:
                row.append((match.group(2), foreground, background, blink))
                continue
            params = [int(p) if p else 0 for p in re.split("[;:]", match.group(1))]
            i = 0
            while i < len(params):
                p = params[i]
                if p == 0:
                    foreground = background = ("default",)
                    blink = False
                elif p == 5:
                    blink = True
                elif p == 25:
                    blink = False
                elif 30 <= p <= 37 or 90 <= p <= 97:
                    foreground = ("ansi", p - 30 if p < 90 else p - 90 + 8)
                elif 40 <= p <= 47 or 100 <= p <= 107:
                    background = ("ansi", p - 40 if p < 100 else p - 100 + 8)
                elif p == 39:
                    foreground = ("default",)
                elif p == 49:
                    background = ("default",)
                elif p in (38, 48):
                    if params[i + 1] == 5:
                        colour = cube_rgb(params[i + 2])
                        i += 2
                    else:
                        colour = ("rgb", params[i + 2], params[i + 3], params[i + 4])
                        i += 4
                    if p == 38:
                        foreground = colour
                    else:
                        background = colour
                i += 1
        rows.append(row)
    return rows


def page_looks(page, depth):
    """Every cell of a 4000-byte text page as a viewer should see it."""
    return [look(cp437_glyph(page[2 * cell]), expected_colour(page[2 * cell + 1] & 15, depth),
                 expected_colour(page[2 * cell + 1] >> 4, depth), False) for cell in range(2000)]


def capture_looks(capture_path, top, left):
    """Every cell of the page's place in a capture as it shows."""
    rows = parse_capture(open(capture_path, encoding="utf-8").read())
    looks = []
    for r in range(25):
        row = rows[top + r] if top + r < len(rows) else []
        looks.extend(look(*row[left + x]) if left + x < len(row) else ("missing",) for x in range(80))
    return looks


def compare(page_path, capture_path, depth, top, left):
    wanted_looks = page_looks(open(page_path, "rb").read(), depth)
    seen_looks = capture_looks(capture_path, top, left)
    differences = []
    for cell, (seen, wanted) in enumerate(zip(seen_looks, wanted_looks)):
        if seen != wanted:
            differences.append(f"row {cell // 80} column {cell % 80}: shows {seen}, page has {wanted}")
    for line in differences[:10]:
        print(line)
    if differences:
        print(f"{len(differences)} of 2000 cells differ")
    return not differences


def painted(capture_path, depth, top, left):
    rows = parse_capture(open(capture_path, encoding="utf-8").read())
    allowed = {expected_colour(vga, depth) for vga in range(16)}
    for r in range(top, top + 25):
        for x in range(left, left + 80):
            if r >= len(rows) or x >= len(rows[r]):
                print(f"window row {r} column {x}: nothing drawn")
                return False
            colours = look(*rows[r][x])[1:3]
            if any(c == ("default",) or (depth != "any" and c not in allowed) for c in colours):
                print(f"window row {r} column {x}: shows {rows[r][x]}")
                return False
    return True


def still_ticks(hashes_path, last_tick):
    passes = [line.split() for line in open(hashes_path)]
    start = 0
    for i in range(1, len(passes) + 1):
        if i == len(passes) or passes[i][4] != passes[start][4]:
            first, last = int(passes[start][0]), int(passes[i - 1][0])
            if i - start >= 150 and last <= last_tick:
                print((first + last) // 2)
            start = i


def fingerprint(looks):
    return hashlib.sha1(repr(looks).encode()).hexdigest()


def index(depth, index_path, page_paths):
    ticks = {}
    for path in page_paths:
        ticks.setdefault(fingerprint(page_looks(open(path, "rb").read(), depth)), int(path.rsplit("-", 1)[1]))
    json.dump(ticks, open(index_path, "w"))


def which(capture_path, top, left, index_path):
    tick = json.load(open(index_path)).get(fingerprint(capture_looks(capture_path, top, left)))
    if tick is not None:
        print(tick)
    return tick is not None


def main():
    if sys.argv[1] == "index":
        index(sys.argv[2], sys.argv[3], sys.argv[4:])
        return 0
    if sys.argv[1] == "which":
        return 0 if which(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]) else 1
    if sys.argv[1] == "still-ticks":
        still_ticks(sys.argv[2], int(sys.argv[3]))
        return 0
    if sys.argv[1] == "painted":
        return 0 if painted(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])) else 1
    return 0 if compare(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), int(sys.argv[6])) else 1


if __name__ == "__main__":
    sys.exit(main())
