#!/usr/bin/env bash
# The show in a real terminal (tmux): the prompt, keys, colours, the cursor,
# a small window, a stop and continue (in the show and at the prompt), the
# terminal given back on every way out, keys read from the terminal when
# standard input is not one, terminals that cannot show the picture, output
# files that fail, the sound libraries loaded and the audio device opened only
# when music is chosen and the video ones never, the screen read back cell by
# cell, the show from a start point, a stop from outside (with music and
# without), and Ctrl-Z where no shell could continue the show.
#
# Every wait is for what it checks: a line on the screen, the terminal's
# modes, a process's state, its status, bytes read. Where ticks are
# compared, the time since a continue only bounds them from above: a slow
# machine makes fewer, never more.
set -u
. "$(dirname "$0")/needs_tools.sh"
. "$(dirname "$0")/checks.sh"
needs_tools tmux:tmux python3:python3
binary=$1
work=$(mktemp -d)
socket=intro-terminal-test-$$
starts=0

tm() { tmux -L "$socket" "$@"; }
cleanup() { tm kill-server >/dev/null 2>&1; rm -rf "$work"; }
trap cleanup EXIT

show_failure() { tm capture-pane -p -t show | sed 's/^/  | /'; }
screen_has() { tm capture-pane -p -t show | grep -qF -- "$1"; }
wait_for() {  # text, seconds
    local tries=$(( ${2:-10} * 10 ))
    while (( tries-- > 0 )); do screen_has "$1" && return 0; sleep 0.1; done
    return 1
}
wait_for_file() { local tries=300; while (( tries-- > 0 )); do [[ -s $1 ]] && return 0; sleep 0.1; done; return 1; }
alternate_screen() { [[ $(tm display-message -p -t show '#{alternate_on}') == "$1" ]]; }
same_modes() { [[ -s $work/before && "$(cat "$work/before")" == "$(cat "$work/after")" ]]; }
prompt_line_bare() { tm capture-pane -p -t show | grep -qx '>'; }
readback=$(dirname "$0")/terminal_readback.py
# Every cell of the centred page shows colours of the sixteen at a depth (24bit, 16, any).
page_painted() {
    tm capture-pane -p -e -N -t show > "$work/painted"
    python3 "$readback" painted "$work/painted" "$1" 2 10 > /dev/null
}
wait_for_painted() {  # depth, seconds
    local tries=$(( $2 * 10 ))
    while (( tries-- > 0 )); do page_painted "$1" && return 0; sleep 0.1; done
    return 1
}
colours_are() { tm capture-pane -p -e -t show | grep -qE -- "$1"; }
pane_tty() { tm display-message -p -t show '#{pane_tty}'; }
# The modes the program sets for the show: no line editing, no echo, and no
# output processing, which a shell's line editor leaves on.
show_modes_taken() { stty -a -F "$(pane_tty)" | grep -qE '(^| )-opost( |$)'; }
# Bytes the program has read (/proc/PID/io): at the prompt, only keys.
bytes_read() { sed -n 's/^rchar: //p' "/proc/$(cat "$work/pid")/io"; }
sound_libraries_loaded() {  # yes or no
    if grep -q libSDL2 "/proc/$(cat "$work/pid")/maps" 2>/dev/null; then [[ $1 == yes ]]; else [[ $1 == no ]]; fi
}
no_video_libraries() {  # FFmpeg's are for --video alone
    local maps=/proc/$(cat "$work/pid")/maps
    [[ -r $maps ]] && ! grep -qE '/lib(avcodec|avformat|avutil|swscale|swresample)\.so' "$maps"
}
cursor_at() { [[ $(tm display-message -p -t show '#{cursor_x} #{cursor_y}') == "$1" ]]; }
process_state_is() { [[ $(ps -o stat= -p "$(cat "$work/pid")") == $1* ]]; }  # a pattern: T, [RS]
now_ns() { date +%s%N; }
# Ticks of the show's timer (105 MHz / 88 / 16384) in the nanoseconds since `from_ns`, and one more:
# a clock that resumes a tick after the continue raises no more.
ticks_since() { echo $(( ($(now_ns) - $1) * 105 / 1441792000 + 1 )); }
terminal_echoes() { stty -a -F "$(tm display-message -p -t show '#{pane_tty}')" | grep -qE '(^| )echo( |$)'; }
wait_for_status() { wait_for_file "$work/status"; }
status_is() { [[ $(cat "$work/status" 2>/dev/null) == "$1" ]]; }
not() { ! "$@"; }

start() {  # width height environment... -- command
    local width=$1 height=$2; shift 2
    tm kill-server >/dev/null 2>&1
    # A server of its own each time: the one just killed may still be going away.
    starts=$((starts + 1))
    socket=intro-terminal-test-$$-$starts
    rm -f "$work"/before "$work"/after "$work"/status "$work"/pid
    tm -f /dev/null new-session -d -s show -x "$width" -y "$height" "$@" \
        "PS1='ready> ' bash --norc --noprofile"
    tm set-option -t show -g remain-on-exit on >/dev/null
    wait_for 'ready>' 20 >/dev/null
}
# After the command: the terminal's modes, then its status, which the checks wait for.
record_status="s=\$?; stty -g > $work/after; echo \$s > $work/status.part; mv $work/status.part $work/status"
run_then() {  # a command for the shell after the show, then the show's command line; the shell ignores
              # Ctrl-C so that it goes on to check
    local after=$1; shift
    tm send-keys -t show "trap '' INT; stty -g > $work/before; bash -c 'echo \$\$ > $work/pid.part; mv $work/pid.part $work/pid; exec $*'; $record_status; $after" Enter
}
run_in_shell() { run_then clear "$@"; }
run_keeping_output() { run_then true "$@"; }  # what the program said stays on the screen

# 1. Prompt, ignored keys, the show in colour, the cursor, ESC, the terminal back.
start 100 30 -e COLORTERM=truecolor -e SDL_AUDIODRIVER=no_such_driver
run_in_shell "$binary 2> $work/errors"
check "notice shown in UTF-8" wait_for "[0] Ei ääntä" 10
check "notice first line" screen_has "Jotta äänikortti toimisi ilman suurempia ongelmia, on sen hyvä olla"
read_before=$(bytes_read)
tm send-keys -t show 2 x Escape a
check "the four keys reach the prompt" wait_until 20 bash -c "(( \$(sed -n 's/^rchar: //p' /proc/$(cat "$work/pid")/io) >= $read_before + 4 ))"
check "keys other than 0 and 1 are ignored and not echoed" prompt_line_bare
check "still at the prompt" alternate_screen 0
check "no sound library loaded before music is chosen" sound_libraries_loaded no
check "no audio device looked for before music is chosen" test ! -s "$work/errors"
tm send-keys -t show 1
check "the show takes the screen" wait_for "▀" 20
check "the sound libraries loaded once music is chosen" sound_libraries_loaded yes
check "no video library loaded with the music" no_video_libraries
check "a missing audio device is told once music is chosen" grep -q "intro: no audio device found" "$work/errors"
check "every cell of the page in the VGA's 24-bit colours" wait_for_painted 24bit 10
check "screen is the alternate one" alternate_screen 1
check "24-bit VGA colours" wait_until 10 colours_are '38;2;(0;0;170|170;0;0|170;0;170|170;85;0)'
check "cursor at column 1 of row 25, page centred" wait_until 10 cursor_at "10 26"
tm send-keys -t show Escape
check "ESC ends the show" wait_for_status
check "exit status 0" status_is 0
check "terminal modes restored after ESC" same_modes
check "alternate screen left after ESC" alternate_screen 0

# 2. Sixteen colours when asked; no sound asked, so no audio device opened.
start 100 30 -e SDL_AUDIODRIVER=no_such_driver
run_in_shell "$binary --sound off --colors 16"
check "16-colour show starts" wait_for "▀" 20
check "every cell in the sixteen ANSI colours only" wait_for_painted 16 10
check "ANSI colour codes used" colours_are $'\e\\[([0-9;]*;)?(3[0-7]|9[0-7])[;m]'
check "--sound off loads no sound library" sound_libraries_loaded no
check "--sound off loads no video library" no_video_libraries
tm send-keys -t show Escape
check "ESC ends the 16-colour show" wait_for_status
check "--sound off never looks for an audio device" bash -c "! tmux -L $socket capture-pane -p -t show | grep -q 'no audio device'"

# 3. Every other way out gives the terminal back, and leaves no unfinished file.
mkdir "$work/out"
for signal in INT TERM HUP SEGV; do
    start 100 30
    run_in_shell "$binary --sound off --wav $work/out/song.wav"
    wait_for "▀" 20 >/dev/null
    if [[ $signal == INT ]]; then tm send-keys -t show C-c; else kill -s "$signal" "$(cat "$work/pid")"; fi
    check "SIG$signal ends the show" wait_for_status
    check "SIG$signal: the signal's own status" status_is $(( 128 + $(kill -l "$signal") ))
    check "terminal modes restored after SIG$signal" same_modes
    check "alternate screen left after SIG$signal" alternate_screen 0
    check "no file left after SIG$signal" test -z "$(ls -A "$work/out")"
done

# 4. A terminal too small gets a message; the picture comes back when it grows.
start 70 20 -e SDL_AUDIODRIVER=no_such_driver
run_in_shell "$binary"
wait_for "[0] Ei ääntä" 10 > /dev/null
tm send-keys -t show 0
check "small terminal told why" wait_for "needs a terminal of at least 80x25" 20
check "silence chosen at the prompt loads no sound library" sound_libraries_loaded no
tm resize-window -t show -x 100 -y 30
check "picture back after growing" wait_for_painted any 10
tm send-keys -t show Escape
check "ESC ends the resized show" wait_for_status

# 5. Standard input not a terminal: the keys come from the terminal, which
#    never echoes into the picture; ESC ends the show.
start 100 30
run_in_shell "$binary --sound off < <(echo 1)"
check "show runs with a pipe on stdin" wait_for "▀" 20
check "the terminal does not echo during the show" not terminal_echoes
tm send-keys -t show Escape
check "ESC ends the show read from the terminal" wait_for_status
check "exit status 0 with a pipe on stdin" status_is 0
check "terminal modes restored with a pipe on stdin" same_modes

# 6. Ctrl-Z stops the show with the terminal given back; fg brings it back.
stop_then_fg() {  # what Ctrl-Z stops, for the checks
    tm send-keys -t show C-z
    check "Ctrl-Z stops $1" wait_for_status
    check "$1: stopped, not ended" status_is 148
    check "$1: the process is stopped" process_state_is T
    check "$1: terminal modes restored while stopped" same_modes
    check "$1: alternate screen left while stopped" alternate_screen 0
    rm -f "$work/status" "$work/after"
    tm send-keys -t show "fg; $record_status" Enter
}
start 100 30
run_in_shell "$binary --sound off"
wait_for "▀" 20 >/dev/null
stop_then_fg "the show"
check "fg brings the show back" wait_for_painted any 10
check "on the alternate screen again" alternate_screen 1
check "running again" process_state_is "[RS]"
tm send-keys -t show Escape
check "ESC ends the continued show" wait_for_status
check "exit status 0 after continuing" status_is 0
check "alternate screen left after the continued show" alternate_screen 0
check "terminal modes restored after the continued show" same_modes

# 7. Ctrl-Z at the sound prompt, the same; and before a start point, where
#    no clock runs yet.
for from in "" "--start t3000"; do
    start 100 30 -e SDL_AUDIODRIVER=no_such_driver
    run_in_shell "$binary $from"
    wait_for "[0] Ei ääntä" 10 >/dev/null
    stop_then_fg "the prompt${from:+ $from}"
    check "fg gives the prompt the terminal's keys again${from:+ $from}" wait_until 20 show_modes_taken
    tm send-keys -t show 0
    check "the answer after fg starts the show" wait_for_painted any 20
    tm send-keys -t show Escape
    check "ESC ends the show after a stop at the prompt" wait_for_status
    check "exit status 0 after a stop at the prompt" status_is 0
    check "terminal modes restored after a stop at the prompt" same_modes
done

# 8. Alt with a letter (ESC, then the letter at once) skips; it does not end
#    the show. What ESC would do comes at once; the next frames come only if
#    the show goes on.
start 100 30
run_in_shell "$binary --sound off"
wait_for "▀" 20 >/dev/null
tm send-keys -t show M-a
tm capture-pane -p -e -t show > "$work/after-alt"
page_moved_on() { tm capture-pane -p -e -t show | cmp -s - "$work/after-alt" && return 1; alternate_screen 1; }
check "Alt+A leaves the show running: the page moves on" wait_until 20 page_moved_on
check "Alt+A: still running" bash -c "[[ ! -s $work/status ]]"
tm send-keys -t show Escape
check "ESC after Alt+A ends the show" wait_for_status
check "exit status 0 after Alt+A" status_is 0

# 9. A terminal that cannot show the picture is refused before anything is drawn.
start 100 30
run_keeping_output "env TERM=dumb $binary --sound off"
check "TERM=dumb is refused" wait_for_status
check "TERM=dumb: status 2" status_is 2
check "TERM=dumb: told why" screen_has "intro: TERM=dumb: this terminal has no cursor movement or colours"
check "TERM=dumb: no notice, no picture" not screen_has "Jotta"
check "TERM=dumb: never on the alternate screen" not screen_has "▀"

# 10. A 10x5 window gets a message that fits it whole.
start 10 5
run_in_shell "$binary --sound off"
check "10x5: the message ends with the window's size" wait_for "10x5." 20
check "10x5: and starts with what is needed" screen_has "Needs at"
tm send-keys -t show Escape
check "ESC ends the 10x5 show" wait_for_status

# 11. Output files: a path that cannot be created is refused before the
#     prompt; a write that fails ends the show, and says so once the
#     terminal is given back.
start 100 30
run_keeping_output "$binary --sound off --wav /nonexistent/folder/a.wav"
check "unwritable WAV refused" wait_for_status
check "unwritable WAV: status 2" status_is 2
check "unwritable WAV: told before the prompt" screen_has "intro: --wav: cannot create '/nonexistent/folder/a.wav': No such file or directory"
check "unwritable WAV: no prompt" not screen_has "Jotta"
start 100 30 -e SDL_AUDIODRIVER=no_such_driver
run_keeping_output "$binary --sound on --wav /dev/full"
check "a WAV on /dev/full ends the show" wait_for_status
check "WAV on /dev/full: status 1" status_is 1
check "WAV on /dev/full: told on the normal screen" screen_has "intro: --wav: cannot write '/dev/full': No space left on device"
check "WAV on /dev/full: alternate screen left" alternate_screen 0
check "WAV on /dev/full: terminal modes restored" same_modes

# 12. Read back from tmux, cell by cell, the terminal shows the page as a viewer sees it: the
# still frames of the show's first 45 seconds, at 24-bit and at 16 colours side by side,
# each pane looked at in every round until it has shown the page.
"$binary" --headless --sound off --hashes "$work/hashes" > /dev/null
still=$(python3 "$readback" still-ticks "$work/hashes" 3300)
screens=()
for tick in $still; do screens+=(--screen-at "$tick:$work/page-$tick"); done
"$binary" --headless --sound off "${screens[@]}" > /dev/null
check "still frames found in the show" test "$(echo $still | wc -w)" -ge 3
start 100 30
tm new-session -d -s show16 -x 100 -y 30 "$binary --sound off --colors 16"
tm send-keys -t show "exec $binary --sound off --colors 24bit" Enter
page_read_back() {  # session depth page
    tm capture-pane -p -e -N -t "$1" > "$work/capture-$1"
    python3 "$readback" compare "$3" "$work/capture-$1" "$2" 2 10 > "$work/differences-$1"
}
for tick in $still; do
    seen_24=false seen_16=false
    for try in $(seq 300); do
        $seen_24 || { page_read_back show 24bit "$work/page-$tick" && seen_24=true; }
        $seen_16 || { page_read_back show16 16 "$work/page-$tick" && seen_16=true; }
        $seen_24 && $seen_16 && break
        sleep 0.2
    done
    $seen_24 || sed 's/^/  | /' "$work/differences-show"
    $seen_16 || sed 's/^/  | /' "$work/differences-show16"
    check "24-bit read-back is the page of tick $tick" $seen_24
    check "16-colour read-back is the page of tick $tick" $seen_16
done

# 13. From a start point: the first frame after the one that takes the screen
#     is the still page that tick 8054 begins (110 s in), cell by cell as the
#     headless run drew it. What the program wrote is recorded, and the
#     terminal's screen after that frame is played again into a pane of its
#     own, at leisure.
"$binary" --headless --sound off --screen-at "8054:$work/page-start" > /dev/null
start 100 30
tm pipe-pane -O -t show "cat > $work/written"
run_in_shell "$binary --sound off --colors 24bit --start t8054"
wait_for "▀" 20 >/dev/null
tm send-keys -t show Escape
check "ESC ends the show from a start point" wait_for_status
check "exit status 0 from a start point" status_is 0
check "terminal modes restored from a start point" same_modes
tm pipe-pane -t show
python3 - "$work/written" "$work/first-frame" <<'PYTHON'
import sys
written = open(sys.argv[1], "rb").read()
frame_end = b"\x1b[?2026l"
end = written.find(b"\x1b[?1049h")
for frame in range(2):
    end = written.find(frame_end, end) + len(frame_end) if end >= 0 else -1
open(sys.argv[2], "wb").write(written[:end] if end > 0 else b"")
PYTHON
tm new-session -d -s replay -x 100 -y 30 "stty raw -echo; cat $work/first-frame; exec cat"
first_frame_shown() { page_read_back replay 24bit "$work/page-start"; }
check "--start: the show's first frame is the start point's page, read back" wait_until 20 first_frame_shown
[[ -s $work/differences-replay ]] && sed 's/^/  | /' "$work/differences-replay"
tm kill-session -t replay

# 14. Ctrl-Z where no shell could continue the show (tmux runs the program
#     itself, in a session and a group of its own): nothing happens, as the
#     kernel does with a stop there. The ESC after it is read only by a show
#     that kept the terminal's keys.
start_alone() {  # environment..., then the show's command line, run by tmux itself
    tm kill-server >/dev/null 2>&1
    starts=$((starts + 1))
    socket=intro-terminal-test-$$-$starts
    rm -f "$work"/status "$work"/pid
    local environment=()
    while [[ $1 == -e ]]; do environment+=("$1" "$2"); shift 2; done
    tm -f /dev/null new-session -d -s show -x 100 -y 30 "${environment[@]}" \
        "bash -c 'echo \$\$ > $work/pid.part; mv $work/pid.part $work/pid; exec $*'; echo \$? > $work/status.part; mv $work/status.part $work/status; exec cat"
}
start_alone "$binary --sound off"
check "orphaned: the show starts" wait_for "▀" 20
tm send-keys -t show C-z
tm capture-pane -p -e -t show > "$work/after-alt"
check "orphaned: after Ctrl-Z the show plays on, on the alternate screen" wait_until 20 page_moved_on
tm send-keys -t show Escape
check "orphaned: ESC after Ctrl-Z ends the show" wait_for_status
check "orphaned: exit status 0" status_is 0

# 15. Stopped from outside for five seconds (SIGSTOP: the program is not
#     told), with music and without: after the continue the show goes on
#     from the tick it stopped at, not 364 ticks on. The pages of 16 s in
#     which every tick has a page of its own tell the ticks apart. No shell
#     runs it, which would take the terminal back at the stop.
"$binary" --headless --sound off \
    $(for (( tick = 10000; tick <= 11200; ++tick )); do echo --screen-at "$tick:$work/distinct-$tick"; done) > /dev/null
python3 "$readback" index 24bit "$work/distinct-index" "$work"/distinct-1????
tick_shown() {  # the tick whose page the pane shows, or nothing
    tm capture-pane -p -e -N -t show > "$work/capture-tick"
    python3 "$readback" which "$work/capture-tick" 2 10 "$work/distinct-index"
}
for sound in off on; do
    start_alone -e SDL_AUDIODRIVER=dummy "$binary --sound $sound --colors 24bit --start t10000"
    check "stopped from outside, sound $sound: the show plays" wait_until 20 tick_shown
    stopped_tick=""
    for try in 1 2 3 4 5; do
        kill -STOP "$(cat "$work/pid")"
        wait_until 10 process_state_is T
        # A frame half written when the stop came matches no page: go on, and stop again.
        stopped_tick=$(tick_shown) && break
        kill -CONT "$(cat "$work/pid")"
        wait_until 10 process_state_is "[RS]"
    done
    sleep 5
    continued=$(now_ns)
    kill -CONT "$(cat "$work/pid")"
    resumed_tick=""
    for try in $(seq 200); do
        resumed_tick=$(tick_shown) && (( resumed_tick > stopped_tick )) && break
        resumed_tick=""
        sleep 0.1
    done
    allowed=$(ticks_since "$continued")
    # The page shown may be the one before the tick the stop came in.
    check "continued, sound $sound: from tick ${stopped_tick:-none} to ${resumed_tick:-none}, within the $allowed ticks since" \
        test -n "$stopped_tick" -a -n "$resumed_tick" -a "$(( ${resumed_tick:-0} - ${stopped_tick:-0} ))" -le $(( allowed + 1 ))
    tm send-keys -t show Escape
    check "ESC ends the show after the stop, sound $sound" wait_for_status
    check "exit status 0 after the stop, sound $sound" status_is 0
done

echo "$passes passed, $failures failed"
(( failures == 0 ))
