#!/usr/bin/env bash
# `cmake --install` into a scratch DESTDIR with the prefix /usr: the layout a
# Debian system expects, each file checked by the tool that reads it (the
# manual by mandoc, the desktop entry by desktop-file-validate, the metadata
# and icons by appstreamcli), the manual describing every option of --help,
# and the installed program run from another folder as another user, with
# no file of the source or the build touched, playing as the built one does.
#
#   install_test.sh BUILD_DIR SOURCE_DIR COMMAND APP_ID
set -u
build=$(realpath "$1")
source=$(realpath "$2")
command=$3
app_id=$4
work=$(mktemp -d)
failures=0
passes=0
trap 'rm -rf "$work"' EXIT

check() {  # name, then a command that must succeed
    local name=$1; shift
    if "$@" >"$work/said" 2>&1; then passes=$((passes + 1)); echo "ok: $name"
    else failures=$((failures + 1)); echo "FAILED: $name"; sed 's/^/  | /' "$work/said"; fi
}

root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
    { echo "FAILED: cmake --install"; cat "$work/install.log"; exit 1; }

program=$root/usr/games/$command
manual=$root/usr/share/man/man6/$command.6
desktop=$root/usr/share/applications/$app_id.desktop
icons=$root/usr/share/icons/hicolor
sizes=(16 22 24 32 48 64 128 256)

expected=("usr/games/$command" "usr/share/man/man6/$command.6" "usr/share/applications/$app_id.desktop"
    "usr/share/metainfo/$app_id.metainfo.xml" "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    "usr/share/doc/$command/LICENSE" "usr/share/doc/$command/THIRD_PARTY.md" "usr/share/doc/$command/README.md")
for size in "${sizes[@]}"; do expected+=("usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"); done
laid_out() {
    diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f | sed 's|^\./||' | sort)
}
check "the install lays out exactly the program, manual, entry, metadata, icons and documents" laid_out
check "the program is executable by everyone" test "$(stat -c %a "$program")" = 755

# A PNG's width and height, from its header.
png_size() {
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ printf "%d %d", $1*2^24 + $2*2^16 + $3*2^8 + $4, $5*2^24 + $6*2^16 + $7*2^8 + $8 }'
}
icons_fit() {
    local size
    for size in "${sizes[@]}"; do
        local got; got=$(png_size "$icons/${size}x$size/apps/$app_id.png")
        [[ $got == "$size $size" ]] || { echo "${size}x$size icon is $got"; return 1; }
    done
}
check "each icon is as large as its folder says" icons_fit
check "the scalable icon is an SVG of the globe's pixels" \
    python3 -c 'import sys, xml.etree.ElementTree as t
svg = t.parse(sys.argv[1]).getroot()
rects = svg.findall("{http://www.w3.org/2000/svg}rect")
sys.exit(0 if svg.tag.endswith("svg") and svg.get("viewBox") and len(rects) > 100 else 1)' \
    "$icons/scalable/apps/$app_id.svg"

check "mandoc finds nothing to warn of in the manual" mandoc -T lint -W warning "$manual"
has_sections() {
    local section
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "EXIT STATUS" EXAMPLES; do
        grep -qx "\.Sh $section" "$manual" || { echo "no section $section"; return 1; }
    done
}
check "the manual has every section a user looks for" has_sections
check "the manual goes by the installed command's name" grep -qx "\.Nm $command" "$manual"
# --help lists each option at the start of a line, two spaces in; the manual
# gives each its own item in OPTIONS.
same_options() {
    diff <("$program" --help | sed -n 's/^  \(--[a-z0-9-]*\).*/\1/p' | sort -u) \
         <(sed -n '/^\.Sh OPTIONS/,/^\.Sh /s/^\.It Fl \(-[a-z0-9-]*\).*/-\1/p' "$manual" | sort -u)
}
check "the manual describes every option of --help, and no other" same_options

check "desktop-file-validate accepts the entry" desktop-file-validate "$desktop"
check "the entry opens the installed program's window, not in a terminal" \
    grep -qx -e "Exec=/usr/games/$command --window" "$desktop"
check "the entry names the installed icon" grep -qx "Icon=$app_id" "$desktop"
check "appstreamcli accepts the metadata with the entry and the icons" appstreamcli validate-tree --no-net "$root"

check "the installed program has no run path into the build" \
    sh -c "! readelf -d '$program' | grep -E 'RPATH|RUNPATH'"

# Another folder, and where the test runs as root another user: nobody.
elsewhere=$work/elsewhere
mkdir -p "$elsewhere"
chmod 755 "$work"
chmod 777 "$elsewhere"
as_user=()
((EUID == 0)) && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
run_elsewhere() { (cd "$elsewhere" && "${as_user[@]}" "$@"); }
version_first_line() {
    local version
    version=$(sed -n 's/^project(intro VERSION \([^ ]*\).*/\1/p' "$source/CMakeLists.txt")
    [[ -n $version ]] && run_elsewhere "$program" --version | head -n 1 | grep -qx "intro $version"
}
check "the installed program says its version, from elsewhere as another user" version_first_line

# What the program opens, as the loader and the program itself see it: none
# of it in the source or the build.
# LeakSanitizer cannot work under ptrace: a sanitized build's traced run goes
# without its leak checks, which the untraced run below keeps.
traced_run() {
    run_elsewhere env ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=%file -o "$elsewhere/files" \
        "$program" --headless --sound on --ticks 600 --hashes "$elsewhere/installed.hashes" \
        --wav "$elsewhere/installed.wav" >/dev/null || return 1
    grep -c . "$elsewhere/files" >/dev/null || { echo "strace saw nothing"; return 1; }
    ! grep -F -e "$source" -e "$build" "$elsewhere/files"
}
check "the installed program plays from elsewhere as another user and opens nothing of the source or build" \
    traced_run
same_run() {
    (cd "$work" && "$build/platform/main/intro" --headless --sound on --ticks 600 --hashes "$work/built.hashes" \
        --wav "$work/built.wav" >/dev/null) &&
        cmp "$work/built.hashes" "$elsewhere/installed.hashes" && cmp "$work/built.wav" "$elsewhere/installed.wav"
}
check "the installed program draws and plays as the built one" same_run

echo "$passes passed, $failures failed"
((failures == 0))
