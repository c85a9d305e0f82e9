#!/usr/bin/env bash
# The show in a real window, on a virtual X server with a window manager
# (Xvfb, openbox): screenshots of the window against the VGA renderer's
# pages, scaled as promised. The DOS screen at the prompt with its blinking
# cursor, keys the prompt ignores, resizing and the full screen (letterboxed),
# frames of the show identified among the headless run's pages, the skip
# keys (an arrow is two of them), the last page held until a key, closing
# the window at the prompt and during the show, a display that stops
# answering, ESC, SIGTERM, the scaling done here and on a GL, the show from
# a start point, and no display at all.
set -u
binary=$1
tool=$2
work=$(mktemp -d)
failures=0
passes=0
server=""
manager=""
runner=""

cleanup() {
    [[ -n $runner ]] && kill "$runner" 2>/dev/null
    [[ -n $manager ]] && kill "$manager" 2>/dev/null
    [[ -n $server ]] && kill "$server" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

check() {  # name, then a command that must succeed
    local name=$1; shift
    if "$@"; then passes=$((passes + 1)); echo "ok: $name"
    else failures=$((failures + 1)); echo "FAILED: $name"; [[ -s $work/stderr ]] && sed 's/^/  | /' "$work/stderr"; fi
}

# A display of our own: the first free number from 77 on. -displayfd says
# when the server takes clients.
start_server() {
    local display
    for display in $(seq 77 120); do
        [[ -e /tmp/.X$display-lock ]] && continue
        rm -f "$work/ready"
        Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -displayfd 3 3>"$work/ready" 2>"$work/xvfb.log" &
        server=$!
        local tries=100
        while (( tries-- > 0 )) && [[ ! -s $work/ready ]] && kill -0 "$server" 2>/dev/null; do sleep 0.05; done
        if [[ -s $work/ready ]]; then export DISPLAY=":$display"; return 0; fi
        wait "$server" 2>/dev/null
        server=""
    done
    return 1
}

start() {  # environment assignments..., then the program's options
    stop_leftover
    local environment=()
    while [[ $# -gt 0 && $1 == *=* ]]; do environment+=("$1"); shift; done
    rm -f "$work/status" "$work/stdout" "$work/stderr" "$work/pid"
    ( env "${environment[@]}" "$binary" --window "$@" >"$work/stdout" 2>"$work/stderr" &
      echo $! >"$work/pid"; wait $!; echo $? >"$work/status" ) &
    runner=$!
    window=""
    local tries=100
    while (( tries-- > 0 )); do
        # Only a mapped window: import maps one that is not itself, under a
        # grab of the server that the window manager cannot answer.
        [[ -s $work/pid ]] &&
            window=$(xdotool search --onlyvisible --pid "$(cat "$work/pid")" --name '^intro$' 2>/dev/null | head -1)
        [[ -n $window ]] && break
        sleep 0.1
    done
    # At the top left, so that a larger size stays on the screen (import
    # only sees what is on it).
    [[ -n $window ]] && xdotool windowmove --sync "$window" 0 0 windowactivate --sync "$window" 2>/dev/null
}
# A program that a failed check left running goes before the next starts.
stop_leftover() {
    if [[ -n $runner && ! -s $work/status && -s $work/pid ]]; then
        local program
        program=$(cat "$work/pid")
        kill "$program" 2>/dev/null
        ended 5 || kill -KILL "$program" 2>/dev/null
        wait "$runner" 2>/dev/null
    fi
    runner=""
}
ended() {  # seconds
    local tries=$(( ${1:-10} * 10 ))
    while (( tries-- > 0 )); do [[ -s $work/status ]] && { runner=""; return 0; }; sleep 0.1; done
    return 1
}
status_is() { [[ -s $work/status && $(cat "$work/status") == "$1" ]]; }
still_running() { [[ ! -s $work/status ]]; }
shot() { timeout 20 import -window "$window" "$work/shot.png" 2>/dev/null; }
size_is() { [[ $(identify -format '%wx%h' "$work/shot.png") == "$1" ]]; }
# Prints the reference the window shows now; waits for it up to `seconds`.
shows() {  # seconds, match arguments...
    local tries=$(( $1 * 4 )); shift
    while (( tries-- > 0 )); do
        shot && "$tool" match "$work/shot.png" "$@" 2>"$work/match.log" && return 0
        sleep 0.25
    done
    cat "$work/match.log" >&2
    return 1
}
page_tick() { basename "$1"; }
pages_from() {  # first tick: the show's pages from it on, in order, and where the cursor is
    local tick
    echo --cursor 1,25
    for (( tick = $1; tick <= last_page; ++tick )); do echo "$work/pages/$tick"; done
}

# The references: the prompt's page in both blink states, and the text pages
# of the show's first 40 seconds and of its end, from the headless run. The
# cursor sits in the bottom-left cell all that time.
mkdir -p "$work/pages"
"$tool" prompt "$work/prompt_lit.png" "$work/prompt_dark.png"
last_page=3000
screens=()
for (( tick = 0; tick <= last_page; ++tick )); do screens+=(--screen-at "$tick:$work/pages/$tick"); done
"$binary" --headless --sound off --hashes "$work/hashes" "${screens[@]}" >/dev/null
final_tick=$(tail -1 "$work/hashes" | cut -d' ' -f1)
"$binary" --headless --sound off --screen-at "$final_tick:$work/final" >/dev/null
prompt=("$work/prompt_lit.png" "$work/prompt_dark.png")

# 0. No display: one line, exit 2.
env -u DISPLAY -u WAYLAND_DISPLAY "$binary" --window >"$work/stdout" 2>"$work/stderr"
echo $? >"$work/status"
check "no display: exit 2" status_is 2
check "no display: one line that names --window" \
    bash -c "[[ \$(wc -l < '$work/stderr') == 1 ]] && grep -q -- '--window' '$work/stderr'"

start_server || { echo "FAILED: no X server could be started"; exit 1; }
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
sleep 0.5
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

# 1. The prompt, the show, the skip keys, the end held until a key.
start
check "the window opens" test -n "$window"
shot
check "first size: two screen lines a scan line, 4:3" size_is 1067x800
check "the DOS screen with the notice and the prompt" shows 10 "${prompt[@]}"
# Screenshots at uneven gaps until both blink states are seen, so that no
# steady pace can fall in step with the blink.
lit=0; dark=0
for gap in $(seq 40); do
    case $(shows 1 "${prompt[@]}") in
        *prompt_lit.png) lit=$((lit + 1)) ;;
        *prompt_dark.png) dark=$((dark + 1)) ;;
    esac
    (( lit > 0 && dark > 0 )) && break
    sleep "0.0$(( gap * 7 % 10 ))"
done
check "the cursor blinks ($lit lit, $dark dark)" test $lit -gt 0 -a $dark -gt 0
check "the judge sees a blur" bash -c "convert '$work/shot.png' -blur 0x0.7 '$work/blurred.png' &&
    ! '$tool' match '$work/blurred.png' ${prompt[*]} 2>/dev/null"
check "the judge sees another page" bash -c "! '$tool' match '$work/shot.png' '$work/pages/100' 2>/dev/null"
xdotool key 2 x Escape a F1 Return
sleep 0.5
check "keys other than 0 and 1 leave the prompt waiting" shows 2 "${prompt[@]}"
xdotool windowsize "$window" 1200 700
sleep 0.5
check "resized: letterboxed left and right" shows 5 "${prompt[@]}"
check "resized to 1200x700" size_is 1200x700
xdotool key F11
check "F11: the full screen, letterboxed above and below" \
    bash -c "for i in 1 2 3 4 5 6 7 8; do timeout 20 import -window $window '$work/shot.png';
        [[ \$(identify -format '%wx%h' '$work/shot.png') == 1280x1024 ]] && exit 0; sleep 0.25; done; exit 1"
check "the prompt on the full screen" shows 5 "${prompt[@]}"
xdotool key alt+Return
sleep 0.5
check "Alt+Enter: back in the window" shows 5 "${prompt[@]}"
shot
check "the window's size back" size_is 1200x700
xdotool key 0
first=$(shows 20 $(pages_from 0))
check "a frame of the show, among the headless pages ($(page_tick "$first"))" test -n "$first"
second=$(shows 20 $(pages_from $(( $(page_tick "$first") + 1 ))))
check "a later frame ($(page_tick "$second"))" test -n "$second"
# Five arrows are ten characters, 960 ticks; five characters would be 480,
# far more than the seconds between two screenshots make up.
xdotool key --delay 30 Right Right Right Right Right
skipped=$(shows 20 $(pages_from $(( $(page_tick "$second") + 960 ))))
check "an arrow skips twice: 0, then its scan code ($(page_tick "$skipped"))" test -n "$skipped"
# A hundred skips bring the show to its last seconds; it then ends by itself.
# Its last page is black, as are a few short runs of pages before it; only
# the last stays.
xdotool key --delay 15 $(printf 'space %.0s' $(seq 100))
at_the_end() {
    local tries=60
    while (( tries-- > 0 )); do
        shows 1 --cursor 1,25 "$work/final" >/dev/null 2>&1 && sleep 1 &&
            shows 1 --cursor 1,25 "$work/final" >/dev/null 2>&1 && return 0
    done
    return 1
}
check "the show's end: the last page, and it stays" at_the_end
check "still there after the end" still_running
xdotool key q
check "a key after the end closes the window" ended 10
check "exit status 0 after the end" status_is 0
check "nothing written to the terminal" test ! -s "$work/stdout"

# 2. The GPU's way of scaling (SDL's opengl renderer, here on Mesa's
# processor rasteriser), music on: the show letterboxed, then closed. By
# itself the window takes SDL's software renderer over such a GL and scales
# on the processor, as in the other runs.
start SDL_RENDER_DRIVER=opengl --sound on
xdotool windowsize "$window" 900 1000
first=$(shows 20 $(pages_from 0))
check "opengl renderer, letterboxed above and below: a frame of the show ($(page_tick "$first"))" test -n "$first"
xdotool key F11
sleep 0.5
first=$(shows 20 $(pages_from "$(page_tick "$first")"))
check "opengl renderer, full screen: a frame of the show ($(page_tick "$first"))" test -n "$first"
"$tool" close "$window"
check "closing the window ends the show" ended 10
check "exit status 0 after closing" status_is 0
check "no complaint from the audio path" test ! -s "$work/stderr"

# 3. Closing the window at the prompt.
start
check "the prompt again" shows 10 "${prompt[@]}"
"$tool" close "$window"
check "closing at the prompt ends the program" ended 10
check "exit status 0 after closing at the prompt" status_is 0

# 4. A display that stops answering for four seconds holds up nothing: the
# show's clock, its frames and its sound go on (291 ticks), the pages drawn
# meanwhile are dropped, and the next picture is the newest page. Then ESC
# ends the show at once, without holding the page.
start --sound on
before=$(shows 20 $(pages_from 0))
check "the show without a prompt ($(page_tick "$before"))" test -n "$before"
kill -STOP "$server"
sleep 4
kill -CONT "$server"
after=$(shows 20 $(pages_from $(( $(page_tick "$before") + 250 ))))
check "after a stalled display, the newest page ($(page_tick "$after"))" test -n "$after"
xdotool key Escape
check "ESC ends the show and closes the window" ended 5
check "exit status 0 after ESC" status_is 0

# 5. SIGTERM ends the show as closing does.
start --sound off
shows 20 $(pages_from 0) >/dev/null
kill -TERM "$(cat "$work/pid")"
check "SIGTERM ends the show" ended 10
check "exit status 0 after SIGTERM" status_is 0

# 6. From a start point: after the prompt, the page that tick 2525 begins
# (35 s in, still for two seconds), not the show's beginning, and the show
# plays on from it.
start --start t2525
check "from a start point: the prompt first" shows 10 "${prompt[@]}"
xdotool key 0
check "from a start point: its page at once" shows 3 --cursor 1,25 "$work/pages/2525"
later=$(shows 20 $(pages_from 2685))
check "from a start point: the show plays on ($(page_tick "$later"))" test -n "$later"
xdotool key Escape
check "ESC ends the show from a start point" ended 5

echo "$passes passed, $failures failed"
(( failures == 0 ))
