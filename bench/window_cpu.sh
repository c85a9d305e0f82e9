#!/usr/bin/env bash
# CPU time of the show in a window, start to end, on a virtual X server
# (Xvfb, 1280x1024): the program's user and system seconds and the X
# server's, which does the copying to the screen (both from /proc).
#
#   bench/window_cpu.sh build/release/platform/main/intro [RENDER_DRIVER] [on|off] [paused]
#
# RENDER_DRIVER is SDL's (software, opengl; default: SDL's choice), on|off
# the music (default off); sound goes to SDL's dummy device, which takes it
# at the real rate. The window keeps its first size (1067x800). "paused":
# the player's pause instead (--paused, in the tunnel), 30 s of it after the
# window has settled, which costs the cursor's blink and the device's calls.
set -eu
binary=$1
driver=${2:-}
sound=${3:-off}
paused=${4:-}
show_seconds=160  # the show is 11,512 ticks at 72.8 Hz, 158 s
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

display=""
for number in $(seq 150 199); do
    [[ -e /tmp/.X$number-lock ]] && continue
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -displayfd 3 3>"$work/ready" 2>/dev/null &
    server=$!
    for _ in $(seq 100); do [[ -s $work/ready ]] && break; kill -0 "$server" 2>/dev/null || break; sleep 0.05; done
    [[ -s $work/ready ]] && { display=:$number; break; }
done
[[ -n $display ]] || { echo "no X server" >&2; exit 1; }
export DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
[[ -n $driver ]] && export SDL_RENDER_DRIVER=$driver

cpu_seconds() { awk -v hz="$(getconf CLK_TCK)" '{printf "%.1f %.1f\n", $14 / hz, $15 / hz}' "/proc/$1/stat"; }
if [[ $paused == paused ]]; then
    "$binary" --window --sound "$sound" --paused --start scene0:100 &
    program=$!
    sleep 5
    read -r settled_user settled_system < <(cpu_seconds "$program")
    read -r settled_server_user settled_server_system < <(cpu_seconds "$server")
    show_seconds=30
    sleep "$show_seconds"
else
    "$binary" --window --sound "$sound" &
    program=$!
    settled_user=0 settled_system=0 settled_server_user=0 settled_server_system=0
    sleep "$show_seconds"
fi
# The show is over and its last page held: what the program and the server
# have used, before SIGTERM closes the window.
read -r user system < <(cpu_seconds "$program")
read -r server_user server_system < <(cpu_seconds "$server")
user=$(echo "$user - $settled_user" | bc) system=$(echo "$system - $settled_system" | bc)
server_user=$(echo "$server_user - $settled_server_user" | bc)
server_system=$(echo "$server_system - $settled_server_system" | bc)
peak_kb=$(awk '/VmHWM/ {print $2}' "/proc/$program/status")
kill -TERM "$program"
wait "$program" || true  # SIGTERM ends it with the signal's status
awk -v u="$user" -v s="$system" -v xu="$server_user" -v xs="$server_system" -v kb="$peak_kb" -v t="$show_seconds" \
    -v d="${driver:-default}" -v m="$sound${paused:+, paused}" 'BEGIN {
    printf "renderer %s, music %s: program %.1f s user + %.1f s system = %.1f%% of one core; X server %.1f%%; peak resident %d MiB\n",
        d, m, u, s, 100 * (u + s) / t, 100 * (xu + xs) / t, kb / 1024 }'
