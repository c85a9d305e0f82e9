#!/usr/bin/env bash
# Makes a build of a CMake preset ready, quietly; shared by ./run and ./test.
#
#   tools/setup.sh [--tests] PRESET [TARGET...]
#
# --tests: also what the tests and benchmarks need (./test asks for it; the
# program alone does not need them, and ./run leaves them out).
#
# Installs the Debian packages of packages.txt that are missing (for the web
# preset also npm, and a deb-src entry so that the page's build can fetch the
# FM core's source package), configures the preset the first time, then builds
# TARGET (everything when none is named). A step with work to do prints one
# line; all that the tools say goes to build/setup-PRESET.log, and the end of
# it is shown when a step fails.
# Needs no terminal and no input: as root, or as a user who may use sudo.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
with_tests=false
if [[ ${1:-} == --tests ]]; then
    with_tests=true
    shift
fi
preset=$1
shift
targets=("$@")
build_dir=$top/build/$preset
mkdir -p "$top/build"
log=$top/build/setup-$preset.log
: >"$log"

say() { printf '%s\n' "$*" >&2; }

failed() {
    say "$1 failed; the end of ${log#"$top"/}:"
    tail -n 40 "$log" >&2
    exit 1
}

# Runs one command of a step with its output in the log.
quietly() {
    local what=$1
    shift
    "$@" >>"$log" 2>&1 </dev/null || failed "$what"
}

# A line of packages.txt is a package, or a package and the presets that
# alone need it.
mapfile -t wanted < <(awk -v preset="$preset" -v tests="$with_tests" '!/^[[:space:]]*(#|$)/ {
    if (NF == 1) print $1
    for (i = 2; i <= NF; i++) if ($i == preset || ($i == "tests" && tests == "true")) { print $1; break }
}' "$top/packages.txt")
missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
# The page's test runs on Node's npm, which may come with a Node.js of its
# own instead of Debian's package.
[[ $preset != web ]] || command -v npm >/dev/null || missing+=(npm)

# Waits for the package database when another installation holds it.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
updated=false
as_root=()
if ((EUID != 0)); then
    as_root=(sudo)
    apt=(sudo "${apt[@]}")
fi
needs_root() {
    ((EUID == 0)) || command -v sudo >/dev/null || { say "$1 needs root, or sudo"; exit 1; }
}

# The page compiles the FM chip's core from Debian's source package of AdPlug
# (apt-get source), which needs a deb-src entry for the same archive; native
# builds link it from libadplug-dev.
if [[ $preset == web ]] && ! apt-cache showsrc adplug 2>/dev/null | grep -q '^Package: adplug'; then
    what="Adding Debian's source packages to apt"
    needs_root "$what"
    say "$what"
    if ! grep -rqsE '^[[:space:]]*(Types:.*deb-src|deb-src[[:space:]])' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
            sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
                "${as_root[@]}" tee /etc/apt/sources.list.d/debian-src.sources >/dev/null 2>>"$log" || failed "$what"
        else
            sed -n 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list |
                "${as_root[@]}" tee /etc/apt/sources.list.d/debian-src.list >/dev/null 2>>"$log" || failed "$what"
        fi
    fi
    quietly "$what" "${apt[@]}" update
    updated=true
fi

if ((${#missing[@]} > 0)); then
    what="Installing ${#missing[@]} package$( ((${#missing[@]} == 1)) || echo s)"
    needs_root "$what"
    say "$what (${missing[*]})"
    $updated || quietly "$what" "${apt[@]}" update
    quietly "$what" "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
fi

# Later changes to the CMake files are picked up by the build itself.
# A build first configured without the tests' libraries is configured again
# once they are there.
if [[ ! -f $build_dir/build.ninja || $top/CMakePresets.json -nt $build_dir/CMakeCache.txt ]] ||
    { $with_tests && ! grep -q '^INTRO_TESTS_BUILT:INTERNAL=ON' "$build_dir/CMakeCache.txt"; }; then
    say "Configuring build/$preset"
    quietly "Configuring build/$preset" cmake --preset "$preset" -S "$top"
fi

# Ninja always re-checks the globbed source folders first, and the web build
# always asks its native tools' build; only a build that goes on to do
# something is announced.
target_options=()
for target in "${targets[@]}"; do target_options+=(--target "$target"); done
set +e
cmake --build "$build_dir" "${target_options[@]}" 2>&1 </dev/null | {
    announced=false
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        if ! $announced && [[ $line != *"Re-checking globbed directories"* && $line != "ninja: no work to do." &&
            $line != *"Building the native build-time tools" ]]; then
            say "Building in build/$preset"
            announced=true
        fi
    done
}
status=${PIPESTATUS[0]}
set -e
((status == 0)) || failed "Building in build/$preset"
