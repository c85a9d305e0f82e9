#!/bin/sh
# Files of the show made as a user makes them, each timed as a whole process:
# wall time, as a multiple of the file's own length (as ffprobe reads it),
# processor time, peak memory (what /usr/bin/time -v calls maximum resident
# set size) and size.
#
#   bench/video_export.sh [INTRO] [FORMAT ...]
#
# FORMAT: mp4 mkv webm (--video, the whole show or TICKS=N ticks of it),
# gif apng webp (--video, the clip of scene 3's first 301 ticks), flac wav
# ogg opus mp3 (--audio, the whole show or TICKS=N). Default: mp4 mkv webm.
set -eu
intro=${1:-build/release/platform/main/intro}
[ $# -gt 0 ] && shift
formats=${*:-mp4 mkv webm}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for format in $formats; do
    out=$scratch/show.$format
    case $format in
        gif | apng | webp) set -- --video "$out" --start scene3 --ticks 7210 ;;
        flac | wav | ogg | opus | mp3) set -- --audio "$out" ${TICKS:+--ticks "$TICKS"} ;;
        *) set -- --video "$out" ${TICKS:+--ticks "$TICKS"} ;;
    esac
    /usr/bin/time -f "%e %U %S %M" -o "$scratch/time" "$intro" "$@" 2>/dev/null
    read -r wall_s user_s system_s peak_kb <"$scratch/time"
    size=$(stat -c %s "$out")
    length_s=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out" 2>/dev/null)
    # An APNG states no length but its frames' delays; an animated WebP's
    # frames FFmpeg cannot read, libwebp's webpinfo can.
    [ "$format" = apng ] && length_s=$(ffprobe -v error -show_entries packet=duration_time -of csv=p=0 "$out" |
        awk '{ s += $1 } END { print s }')
    [ "$format" = webp ] && length_s=$(webpinfo "$out" | awk '/Duration:/ { ms += $2 } END { print ms / 1000 }')
    awk -v format="$format" -v wall="$wall_s" -v user="$user_s" -v sys="$system_s" -v peak="$peak_kb" \
        -v size="$size" -v shown="$length_s" \
        'BEGIN { printf "%-5s %7.2f s of show  %6.1f s  %5.1fx real time  %6.1f CPU s  peak %4.0f MiB  %7.2f MB\n",
                 format, shown, wall, shown / wall, user + sys, peak / 1024, size / 1e6 }'
    rm -f "$out"
done
