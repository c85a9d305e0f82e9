#!/usr/bin/env bash
# The show in a real window, on a virtual X server with a window manager
# (Xvfb, openbox): screenshots of the window against the VGA renderer's
# pages, scaled as promised. The DOS screen at the prompt with its blinking
# cursor, keys the prompt ignores, resizing and the full screen (letterboxed),
# frames of the show identified among the headless run's pages, the skip
# keys (an arrow is two of them), the last page held until a key, closing
# the window through the window manager at the prompt, during the show and
# at its end, a display that stops answering, ESC, SIGTERM and SIGINT, a stop
# and continue from outside, the scaling done here and on a GL, the show
# from a start point, the player (Pause, a step, a seek on the bar, opening
# paused), no display at all, and a display that goes away.
#
# Every wait is for what it checks: a page in a screenshot, a process's
# state or end, a file. Where ticks are compared, the time since a continue
# only ever bounds them from above: a slow machine makes fewer, never more.
set -u
. "$(dirname "$0")/needs_tools.sh"
. "$(dirname "$0")/checks.sh"
. "$(dirname "$0")/display.sh"
needs_tools Xvfb:xvfb openbox:openbox xdotool:xdotool import:imagemagick convert:imagemagick compare:imagemagick
binary=$1
tool=$2
work=$(mktemp -d)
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

show_failure() { [[ -s $work/stderr ]] && sed 's/^/  | /' "$work/stderr"; }

# The program runs with SIGINT and SIGQUIT as a shell's foreground job has
# them, not ignored as a script's background job would.
default_signals=(python3 -c 'import os, signal, sys
for number in (signal.SIGINT, signal.SIGQUIT): signal.signal(number, signal.SIG_DFL)
os.execvp(sys.argv[1], sys.argv[1:])')

start() {  # environment assignments..., then the program's options
    stop_leftover
    local environment=()
    while [[ $# -gt 0 && $1 == *=* ]]; do environment+=("$1"); shift; done
    rm -f "$work/status" "$work/stdout" "$work/stderr" "$work/pid"
    ( env "${environment[@]}" "${default_signals[@]}" "$binary" --window "$@" >"$work/stdout" 2>"$work/stderr" &
      echo $! >"$work/pid.part"; mv "$work/pid.part" "$work/pid"; wait $!; echo $? >"$work/status.part"
      mv "$work/status.part" "$work/status" ) &
    runner=$!
    window=""
    local tries=100
    while (( tries-- > 0 )); do
        # Only a mapped window: import maps one that is not itself, under a
        # grab of the server that the window manager cannot answer.
        [[ -s $work/pid ]] &&
            window=$(xdotool search --onlyvisible --pid "$(cat "$work/pid")" --name '^intro' 2>/dev/null | head -1)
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
        kill -CONT "$program" 2>/dev/null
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
program() { cat "$work/pid"; }
stopped() { [[ $(ps -o stat= -p "$(program)") == T* ]]; }
shot() { timeout 20 import -window "$window" "$work/shot.png" 2>/dev/null; }
size_is() { [[ $(identify -format '%wx%h' "$work/shot.png") == "$1" ]]; }
shot_size_is() { shot && size_is "$1"; }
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
pages_between() {  # first and last tick: the show's pages in order, and where the cursor is
    local tick
    # In the bottom-left cell from the start; the globe moves it to the top-left one, where it stays.
    if (( $1 < distinct_first )); then echo --cursor 1,25; else echo --cursor 1,1; fi
    for (( tick = $1; tick <= $2; ++tick )); do echo "$work/pages/$tick"; done
}
nothing_in() { [[ -z $(ls -A "$1") ]]; }
now_ns() { date +%s%N; }
# Ticks of the show's timer (105 MHz / 88 / 16384) in the nanoseconds since `from_ns`, and one more:
# a clock that resumes a tick after the continue raises no more.
ticks_since() { echo $(( ($(now_ns) - $1) * 105 / 1441792000 + 1 )); }

# The references: the prompt's page in both blink states, and the text pages
# of the show's first 40 seconds, of a still page 110 s in and the frames
# after it, of 16 s where every tick has a page of its own, and of the end,
# from the headless run.
mkdir -p "$work/pages" "$work/out"
"$tool" prompt "$work/prompt_lit.png" "$work/prompt_dark.png"
last_page=3000
still_page=8054 after_still=8445
distinct_first=10000 distinct_last=11200
screens=()
for (( tick = 0; tick <= last_page; ++tick )); do screens+=(--screen-at "$tick:$work/pages/$tick"); done
for (( tick = still_page; tick <= after_still + 300; ++tick )); do screens+=(--screen-at "$tick:$work/pages/$tick"); done
for (( tick = distinct_first; tick <= distinct_last; ++tick )); do screens+=(--screen-at "$tick:$work/pages/$tick"); done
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
check "the window manager runs" wait_until 20 "$tool" manager
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

# 1. The prompt, the show, the skip keys, the end held until a key. The WAV
# is made whole under its name when the show is over, before its last page
# is held: it says when that is.
start --wav "$work/out/end.wav"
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
# The window takes its events in order: the keys reach the prompt before the new size does.
xdotool key 2 x Escape a F1 Return
xdotool windowsize --sync "$window" 1200 700
check "keys other than 0 and 1 leave the prompt waiting; resized: letterboxed left and right" shows 5 "${prompt[@]}"
check "resized to 1200x700" size_is 1200x700
xdotool key F11
check "F11: the full screen, letterboxed above and below" wait_until 10 shot_size_is 1280x1024
check "the prompt on the full screen" shows 5 "${prompt[@]}"
xdotool key alt+Return
check "Alt+Enter: back in the window's size" wait_until 10 shot_size_is 1200x700
check "the prompt in the window again" shows 5 "${prompt[@]}"
xdotool key 0
first=$(shows 20 $(pages_between 0 $last_page))
check "a frame of the show, among the headless pages ($(page_tick "$first"))" test -n "$first"
second=$(shows 20 $(pages_between $(( $(page_tick "$first") + 1 )) $last_page))
check "a later frame ($(page_tick "$second"))" test -n "$second"
# Five arrows are ten characters, 960 ticks; five characters would be 480.
# Typed while the program is stopped, they arrive together at the tick it
# stopped at. After the continue, the first page further on than the time
# since allows (and the window's few pages of lag) is the one after the skip.
kill -STOP "$(program)"
wait_until 10 stopped
stopped_on=$(shows 5 $(pages_between "$(page_tick "$second")" $last_page))
stopped_tick=$(page_tick "$stopped_on")
xdotool key --delay 30 Right Right Right Right Right
continued=$(now_ns)
kill -CONT "$(program)"
skipped_tick=""
for try in $(seq 80); do
    page=$(shows 1 $(pages_between "$stopped_tick" $last_page) 2>/dev/null) || continue
    allowed=$(ticks_since "$continued")
    if (( $(page_tick "$page") - stopped_tick > allowed + 30 )); then skipped_tick=$(page_tick "$page"); break; fi
done
check "an arrow skips twice: 0, then its scan code (tick $stopped_tick, then ${skipped_tick:-none} within $allowed ticks)" \
    test -n "$skipped_tick" -a "$(( ${skipped_tick:-0} - stopped_tick ))" -ge 960 \
    -a "$(( ${skipped_tick:-0} - stopped_tick ))" -le $(( 960 + allowed + 30 ))
# A hundred skips bring the show to its end.
xdotool key --delay 15 $(printf 'space %.0s' $(seq 100))
check "the show runs to its end" wait_until 60 test -s "$work/out/end.wav"
check "the show's end: its last page" shows 10 --cursor 1,1 "$work/final"
check "still there after the end" still_running
xdotool key q
check "a key after the end closes the window" ended 30
check "exit status 0 after the end" status_is 0
check "nothing written to the terminal" test ! -s "$work/stdout"
rm -f "$work/out/end.wav"

# 2. The GPU's way of scaling (SDL's opengl renderer, here on Mesa's
# processor rasteriser), music on: the show letterboxed, then closed. By
# itself the window takes SDL's software renderer over such a GL and scales
# on the processor, as in the other runs.
start SDL_RENDER_DRIVER=opengl --sound on
xdotool windowsize --sync "$window" 900 1000
first=$(shows 20 $(pages_between 0 $last_page))
check "opengl renderer, letterboxed above and below: a frame of the show ($(page_tick "$first"))" test -n "$first"
xdotool key F11
check "opengl renderer: the full screen" wait_until 10 shot_size_is 1280x1024
first=$(shows 20 $(pages_between "$(page_tick "$first")" $last_page))
check "opengl renderer, full screen: a frame of the show ($(page_tick "$first"))" test -n "$first"
"$tool" close "$window"
check "closing the window through its manager ends the show" ended 30
check "exit status 0 after closing" status_is 0
check "no complaint from the audio path" test ! -s "$work/stderr"

# 3. Closing the window at the prompt.
start
check "the prompt again" shows 10 "${prompt[@]}"
"$tool" close "$window"
check "closing at the prompt ends the program" ended 30
check "exit status 0 after closing at the prompt" status_is 0

# 4. A display that stops answering for four seconds holds up nothing: the
# show's clock, its frames and its sound go on (291 ticks), the pages drawn
# meanwhile are dropped, and the next picture is the newest page. Then ESC
# ends the show at once, without holding the page.
start --sound on
before=$(shows 20 $(pages_between 0 $last_page))
check "the show without a prompt ($(page_tick "$before"))" test -n "$before"
kill -STOP "$server"
sleep 4
kill -CONT "$server"
after=$(shows 20 $(pages_between $(( $(page_tick "$before") + 250 )) $last_page))
check "after a stalled display, the newest page ($(page_tick "$after"))" test -n "$after"
xdotool key Escape
check "ESC ends the show and closes the window" ended 30
check "exit status 0 after ESC" status_is 0

# 5. SIGTERM and SIGINT end a run as they end any program: by the signal,
# its file removed, nothing said.
for signal in TERM INT; do
    start --sound on --wav "$work/out/signalled.wav"
    shows 20 $(pages_between 0 $last_page) >/dev/null
    kill -s "$signal" "$(program)"
    check "SIG$signal ends the show" ended 30
    check "SIG$signal: the signal's own status" status_is $(( 128 + $(kill -l "$signal") ))
    check "SIG$signal: no file left" nothing_in "$work/out"
    check "SIG$signal: nothing said" test ! -s "$work/stderr"
done

# 6. From a start point: after the prompt, the page that tick 8054 begins
# (110 s in, still for five seconds), not the show's beginning, and the show
# plays on from it.
start --start t$still_page
check "from a start point: the prompt first" shows 10 "${prompt[@]}"
xdotool key 0
check "from a start point: its page at once" shows 5 --cursor 1,25 "$work/pages/$still_page"
later=$(shows 20 $(pages_between $(( after_still + 1 )) $(( after_still + 300 ))))
check "from a start point: the show plays on ($(page_tick "$later"))" test -n "$later"
xdotool key Escape
check "ESC ends the show from a start point" ended 30

# 7. Stopped from outside for five seconds (SIGSTOP, as a debugger or a job
# control that the program is not told of would), with music: after the
# continue the show goes on from the tick it stopped at, not 364 ticks on.
start --sound on --start t$distinct_first
first=$(shows 20 $(pages_between $distinct_first $distinct_last))
check "stopped from outside: the show plays ($(page_tick "$first"))" test -n "$first"
kill -STOP "$(program)"
wait_until 10 stopped
stopped_on=$(shows 5 $(pages_between "$(page_tick "$first")" $distinct_last))
stopped_tick=$(page_tick "$stopped_on")
sleep 5
continued=$(now_ns)
kill -CONT "$(program)"
resumed=$(shows 20 $(pages_between $(( stopped_tick + 1 )) $distinct_last))
allowed=$(ticks_since "$continued")
resumed_tick=$(page_tick "$resumed")
check "continued: from tick $stopped_tick to $resumed_tick, within the $allowed ticks since (and 20 of lag)" \
    test -n "$resumed" -a "$(( resumed_tick - stopped_tick ))" -le $(( allowed + 20 ))
xdotool key Escape
check "ESC ends the show after the stop" ended 30
check "exit status 0 after the stop" status_is 0

# 8. The show's end, from a start point there: its last page held, and the
# window closed through its manager, exit 0.
start --start t$final_tick --wav "$work/out/end.wav"
check "the prompt before the end" shows 10 "${prompt[@]}"
xdotool key 0
check "at once the show is over" wait_until 30 test -s "$work/out/end.wav"
check "its last page held" shows 10 --cursor 1,1 "$work/final"
"$tool" close "$window"
check "closing the window at the end ends the program" ended 30
check "exit status 0 after closing at the end" status_is 0
rm -f "$work/out/end.wav"

# 9. The player. The Pause key holds the picture still: after the first
# screenshot that shows no change, another 1.5 s later is the same but for
# the cursor's blink (a cell's worth of pixels), while the tunnel behind it
# moves on every other tick; "." steps a tick; a second Pause lets the show
# go on.
# A click at 95 % of the bar seeks into the last scene, its music with it:
# the WAV, which holds what was heard, goes on with the whole run's sound
# from the sought tick. ESC after it: exit 0.
differs_by() {  # pixels, two screenshots
    local count
    count=$(compare -metric AE "$2" "$3" /dev/null 2>&1) || true
    (( ${count%%.*} > $1 ))
}
same_but_the_cursor() { ! differs_by 1000 "$1" "$2"; }
held_still() {  # a screenshot that is the one before it
    cp "$work/shot.png" "$work/before.png"; sleep 0.2; shot && same_but_the_cursor "$work/before.png" "$work/shot.png"
}
moved_from() { shot && differs_by 5000 "$1" "$work/shot.png"; }
title_has() { [[ $(xdotool getwindowname "$window" 2>/dev/null) == *"$1"* ]]; }

start --sound on --wav "$work/out/player.wav"
shows 20 $(pages_between 0 $last_page) >/dev/null
xdotool key Pause
check "Pause: the picture holds still" wait_until 20 bash -c "$(declare -f shot differs_by same_but_the_cursor held_still); work='$work' window='$window' held_still"
cp "$work/shot.png" "$work/paused.png"
sleep 1.5
shot
check "paused: 1.5 s later the same picture, the cursor's blink aside" same_but_the_cursor "$work/paused.png" "$work/shot.png"
# The tunnel moves on every other tick: four steps move it twice.
xdotool key period period period period
check "paused: steps of a tick change the picture" wait_until 20 moved_from "$work/paused.png"
xdotool key Pause
cp "$work/shot.png" "$work/stepped.png"
check "a second Pause: the show goes on" wait_until 20 moved_from "$work/stepped.png"
xdotool mousemove --window "$window" 500 400 mousemove --window "$window" $(( 1067 * 95 / 100 )) 795 click 1
check "a click at 95 % of the bar: the last scene in the title" wait_until 20 title_has Greetings
shot
cp "$work/shot.png" "$work/sought.png"
check "after the seek the show plays on" wait_until 20 moved_from "$work/sought.png"
xdotool key Escape
check "ESC after the seek ends the show" ended 30
check "exit status 0 after the seek" status_is 0
sought=$(( 1067 * 95 / 100 * final_tick / 1067 ))
"$binary" --headless --sound on --start "t$sought" --ticks $(( sought + 300 )) --wav "$work/sought.wav" >/dev/null
check "the music after the seek is the whole run's from tick $sought" python3 - "$work/out/player.wav" "$work/sought.wav" <<'PY'
import sys, wave
def samples(path):
    with wave.open(path) as w: return w.readframes(w.getnframes())
heard, sought = samples(sys.argv[1]), samples(sys.argv[2])
start = heard.find(sought[:4000])  # the first 2000 samples from the sought tick
after = heard[start:]
sys.exit(0 if start > 0 and len(after) <= len(sought) and after == sought[:len(after)] else 1)
PY
rm -f "$work/out/player.wav"

# 10. Opened paused at a start point: its page, still, until Pause.
start --sound off --paused --start t$still_page
check "--paused: the start point's page" shows 10 --cursor 1,25 "$work/pages/$still_page"
sleep 1.5
later=$(shows 5 $(pages_between $(( after_still + 1 )) $(( after_still + 300 ))) 2>/dev/null)
check "--paused: still there, the show held" test -z "$later"
xdotool key Pause
later=$(shows 20 $(pages_between $(( after_still + 1 )) $(( after_still + 300 ))))
check "--paused, then Pause: the show plays on ($(page_tick "$later"))" test -n "$later"
xdotool key Escape
check "ESC ends the paused-at-first show" ended 30

# 11. The display goes away mid-show: one line, the run's file removed,
# status 1, no crash. Last: the server is gone.
start --sound on --wav "$work/out/lost.wav"
shows 20 $(pages_between 0 $last_page) >/dev/null
kill -KILL "$server"
wait "$server" 2>/dev/null
server=""
check "a display that goes away ends the show" ended 30
check "a display that goes away: status 1" status_is 1
check "a display that goes away: one line says so" \
    bash -c "[[ \$(cat '$work/stderr') == 'intro: the display went away' ]]"
check "a display that goes away: no file left" nothing_in "$work/out"

echo "$passes passed, $failures failed"
(( failures == 0 ))
