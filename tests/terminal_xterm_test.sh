#!/usr/bin/env bash
# The VGA's colours at sixteen colours in a real xterm (TERM=xterm, no
# COLORTERM: a description silent about colour changes, so the program asks
# the terminal), on a virtual X server. A shell in the xterm asks the
# terminal's sixteen colours (OSC 4 queries, then the device attributes, so
# that the end of the answers is known), runs the show from the helmet's
# scene, whose picture has brown cells from its first frames on, and asks
# again after it.
# With the VGA's palette the screen shows its brown, #AA5500, which no
# xterm colour is; ESC is pressed only once it does, and the terminal's
# sixteen afterwards are what they were. With --palette keep the brown cells
# are drawn in the xterm's own colour of that entry, and #AA5500 is never on
# the screen.
#
# Every wait is for what it checks: a colour in a screenshot, a file. The
# bounds only end a run that hangs.
set -u
. "$(dirname "$0")/needs_tools.sh"
. "$(dirname "$0")/checks.sh"
. "$(dirname "$0")/display.sh"
needs_tools Xvfb:xvfb xterm:xterm xdotool:xdotool import:imagemagick convert:imagemagick python3:python3
binary=$(realpath "$1")
work=$(mktemp -d)
server=""
terminal=""
bound_s=120
brown='#AA5500'
# The helmet, its brown frame and staff on the screen for the scene's length.
start_point=scene2

cleanup() {
    [[ -n $terminal ]] && kill "$terminal" 2>/dev/null
    [[ -n $server ]] && kill "$server" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

show_failure() { [[ -s $work/errors ]] && sed 's/^/  | /' "$work/errors"; }

# What the shell in the xterm runs: the terminal's colours asked before and
# after the show, each answer written whole under its name when complete.
in_the_terminal() {  # work folder, program, its options...
    local work=$1; shift
    ask_colours() {
        python3 -c 'import os, select, sys, termios, tty
terminal = os.open("/dev/tty", os.O_RDWR)
modes = termios.tcgetattr(terminal)
tty.setraw(terminal)
os.write(terminal, b"".join(b"\x1b]4;%d;?\x07" % entry for entry in range(16)) + b"\x1b[c")
answers = b""
# Up to the device attributes, which the terminal answers after the colours.
while not (b"\x1b[?" in answers and answers.endswith(b"c")):
    if not select.select([terminal], [], [], 60)[0]: break
    answers += os.read(terminal, 4096)
termios.tcsetattr(terminal, termios.TCSAFLUSH, modes)
sys.stdout.buffer.write(answers)' >"$1.part" && mv "$1.part" "$1"
    }
    ask_colours "$work/before"
    "$@" 2>"$work/errors"
    echo $? >"$work/status.part"
    mv "$work/status.part" "$work/status"
    ask_colours "$work/after"
}

# An xterm at the top left with no border, on black, its own text and cursor
# in a colour neither palette has; the shell's work goes to files, not to
# the screen.
start_terminal() {  # the program's options...
    rm -f "$work/before" "$work/after" "$work/status" "$work/errors"
    env -u COLORTERM LANG=C.UTF-8 LC_ALL=C.UTF-8 \
        xterm -tn xterm -u8 -geometry 100x30+0+0 -bw 0 -b 0 +sb -bg black -fg '#123456' \
        -e bash -c "$(declare -f in_the_terminal); in_the_terminal \"\$@\"" bash "$work" \
        "$binary" --colors 16 --sound off --start "$start_point" "$@" 2>"$work/xterm.log" &
    terminal=$!
    window=""
    wait_until 30 find_window
}
find_window() {
    window=$(xdotool search --onlyvisible --pid "$terminal" 2>/dev/null | head -1)
    [[ -n $window ]]
}
# The screen's count of pixels of each colour, as "count #RRGGBB" lines.
shot_colours() {
    timeout 20 import -window root "$work/shot.png" 2>/dev/null &&
        convert "$work/shot.png" -format %c histogram:info:- |
        sed -nE 's/^ *([0-9]+):.*(#[0-9A-F]{6}).*/\1 \2/p' >"$work/colours"
}
pixels_of() { awk -v colour="$1" '$2 == colour { print $1 }' "$work/colours"; }
has_pixels_of() { [[ -n $(pixels_of "$1") ]]; }
# A screenshot that shows `colour`, or the program's end; none may show `never`.
shows_colour_or_ended() {  # colour, never
    shot_colours || return 1
    if [[ -n ${2:-} ]] && has_pixels_of "$2"; then never_seen=no; fi
    has_pixels_of "$1" || test -s "$work/status"
}
# Polls screenshots until one shows `colour` while the program runs.
shows_colour() {  # colour, never
    wait_until $bound_s shows_colour_or_ended "$@" && has_pixels_of "$1"
}
# The sixteen answers, one entry's colour a line (rgb:RRRR/GGGG/BBBB).
answers_of() { grep -aoE ']4;[0-9]+;rgb:[0-9a-f/]+' "$1"; }
sixteen_answers() { [[ $(answers_of "$1" | cut -d';' -f2 | sort -un | wc -l) == 16 ]]; }
# An entry's colour as #RRGGBB: the high two hex digits of each component.
entry_colour() {  # answers file, entry
    answers_of "$1" | sed -nE "s|^]4;$2;rgb:(..)[^/]*/(..)[^/]*/(..).*|#\1\2\3|p" | tr a-f A-F
}
press_escape() { xdotool windowfocus --sync "$window" key Escape; }
status_is() { [[ $(cat "$work/status" 2>/dev/null) == "$1" ]]; }
# The xterm open and its sixteen colours asked before the show.
terminal_started() {  # case, the program's options...
    local case=$1; shift
    start_terminal "$@"
    check "$case: the xterm's window is there" test -n "$window"
    check "$case: the xterm answers its sixteen colours before the show" wait_until $bound_s test -s "$work/before"
    check "$case: sixteen answers" sixteen_answers "$work/before"
}
# ESC, the program's end, and the terminal's colours after it as before.
escape_ends_the_show() {  # case
    press_escape
    check "$1: ESC, then the terminal answers its colours after the show" wait_until $bound_s test -s "$work/after"
    check "$1: exit status 0" status_is 0
    check "$1: the terminal's own sixteen colours after the show" cmp "$work/before" "$work/after"
    wait "$terminal"
    terminal=""
}

start_server || { echo "FAILED: no X server could be started"; exit 1; }

# 1. The VGA's palette: its brown on the screen, then ESC, the terminal's
# own colours back.
terminal_started vga
check "vga: the VGA's brown $brown on the screen" shows_colour "$brown"
echo "  ($(pixels_of "$brown") pixels of $brown)"
escape_ends_the_show vga

# 2. --palette keep: the picture's brown cells in the xterm's own colour of
# that entry (yellow, 3 in the terminal's order), and no #AA5500 at any
# screenshot up to and with the one that shows them.
terminal_started keep --palette keep
own_yellow=$(entry_colour "$work/before" 3)
check "keep: the xterm's own yellow ($own_yellow) is not the VGA's brown" test -n "$own_yellow" -a "$own_yellow" != "$brown"
never_seen=yes
check "keep: the brown cells in the xterm's yellow" shows_colour "$own_yellow" "$brown"
check "keep: no $brown on the screen" test $never_seen = yes
escape_ends_the_show keep

echo "$passes passed, $failures failed"
(( failures == 0 ))
