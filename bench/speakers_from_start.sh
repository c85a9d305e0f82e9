#!/usr/bin/env bash
# The speakers from a start point through a real device thread on the wall
# clock: the show played in a terminal (tmux) from tick 7000 with music,
# into SDL's file-writing audio driver, against the headless run's WAV from
# the same start point. Prints how long the sound stays sample for sample
# that of the headless run from its first sound on, and where it departs.
#
#   bench/speakers_from_start.sh build/release/platform/main/intro
#
# Wall time decides this by nature: the driver keeps its own pace (10 ms
# sleeps for 10.3 ms of sound), which runs ahead of the show's clock, and a
# device thread held up past two buffers makes the speakers join the show
# again further on. On an idle machine the two agree for the first few
# tenths of a second at least; the test of the same path on the virtual
# clock is LiveAudioTest in tests/audio_test.cpp.
set -eu
binary=$1
work=$(mktemp -d)
socket=intro-speakers-bench-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

"$binary" --headless --sound on --start t7000 --ticks 7400 --wav "$work/from.wav" >/dev/null
tmux -L "$socket" -f /dev/null new-session -d -s show -x 100 -y 30 \
    -e SDL_AUDIODRIVER=disk -e SDL_DISKAUDIOFILE="$work/speakers.raw" \
    "$binary --sound on --start t7000; echo \$? > $work/status; exec cat"
# Two seconds of sound written, then ESC.
for _ in $(seq 600); do
    [[ -s $work/speakers.raw && $(stat -c %s "$work/speakers.raw") -ge $((2 * 49716 * 2)) ]] && break
    sleep 0.05
done
tmux -L "$socket" send-keys -t show Escape
for _ in $(seq 600); do [[ -s $work/status ]] && break; sleep 0.05; done
python3 - "$work/speakers.raw" "$work/from.wav" <<'PYTHON'
import struct, sys
raw = open(sys.argv[1], "rb").read()
played = struct.unpack("<%dh" % (len(raw) // 2), raw[:len(raw) // 2 * 2])
wav = open(sys.argv[2], "rb").read()[44:]
reference = struct.unpack("<%dh" % (len(wav) // 2), wav)
first_played = next((i for i, s in enumerate(played) if s), None)
first_heard = next(i for i, s in enumerate(reference) if s)
if first_played is None or first_played < first_heard:
    sys.exit("the speakers played nothing, or sound before the start point")
offset = first_played - first_heard
agree = 0
while offset + agree < len(played) and agree < len(reference) and played[offset + agree] == reference[agree]:
    agree += 1
print(f"speakers from t7000: {offset} samples of silence, then {agree} samples ({agree / 49716:.3f} s) "
      f"as the headless run's, of {len(played) - offset} played")
PYTHON
