#!/usr/bin/env bash
# Checks that the C++ sources keep the house's layout (.clang-format) and its
# clang-tidy checks (.clang-tidy); says what to run to fix what it finds.
#
#   tools/check_style.sh [BUILD_DIR]
#
# The tidy checks read the compile commands of a build that has been built
# (its generated sources and headers must exist): build/release unless
# BUILD_DIR names another. clang-format and clang-tidy are Debian packages of
# packages.txt, which tools/setup.sh installs. Exit status 0 when both
# checks pass, 1 when either finds something, 2 when it cannot run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$top" && realpath -m "${1:-build/release}")

say() { printf '%s\n' "$*" >&2; }

for tool in clang-format clang-tidy; do
    command -v "$tool" >/dev/null || { say "$tool is missing: apt-get install $tool (or tools/setup.sh release)"; exit 2; }
done
if [[ ! -f $build_dir/compile_commands.json ]]; then
    say "no compile_commands.json in ${build_dir#"$top"/}: build it first (tools/setup.sh release)"
    exit 2
fi

cd "$top"
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
# At most 8 at a time: the machine may be shared with other builds.
jobs=$(nproc)
((jobs <= 8)) || jobs=8
failed=0

# Layout: every file exactly as clang-format writes it.
mapfile -t unformatted < <(printf '%s\n' "${sources[@]}" |
    xargs -P "$jobs" -n 16 clang-format --dry-run 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' |
    sort -u)
if ((${#unformatted[@]} > 0)); then
    say "${#unformatted[@]} file$( ((${#unformatted[@]} == 1)) || echo s) not laid out as .clang-format says:"
    printf '  %s\n' "${unformatted[@]}" >&2
    say "to fix: clang-format -i ${unformatted[*]}"
    failed=1
fi

# Tidy: each of our own translation units in the build (not the generated
# ones, nor the FM core's C); findings in our headers come with them. The
# build may be gcc's, whose own warning options clang does not know.
mapfile -t units < <(python3 - "$build_dir/compile_commands.json" "$top" <<'EOF'
import json, os, sys
commands, top = sys.argv[1], sys.argv[2]
build = os.path.dirname(os.path.abspath(commands))
for entry in json.load(open(commands)):
    path = os.path.realpath(os.path.join(entry['directory'], entry['file']))
    if path.endswith('.cpp') and path.startswith(top + '/') and not path.startswith(build + '/'):
        print(os.path.relpath(path, top))
EOF
)
mapfile -t units < <(printf '%s\n' "${units[@]}" | sort -u | grep -xFf <(printf '%s\n' "${sources[@]}") || true)
findings=$(mktemp)
trap 'rm -f "$findings"' EXIT
printf '%s\n' "${units[@]}" |
    xargs -P "$jobs" -n 1 clang-tidy -p "$build_dir" --quiet --extra-arg=-Wno-unknown-warning-option \
        >"$findings" 2>/dev/null || true
# A header's finding comes once for every unit that includes it.
mapfile -t found < <(grep ': \(warning\|error\): ' "$findings" | sort -u)
if ((${#found[@]} > 0)); then
    count=${#found[@]}
    printf '%s\n' "${found[@]}" >&2
    say "clang-tidy: $count finding$( ((count == 1)) || echo s) in ${#units[@]} files (checks in .clang-tidy)."
    say "to fix: by hand, or clang-tidy -p ${build_dir#"$top"/} --fix FILE for the checks that offer one"
    failed=1
fi

((failed == 0)) && say "style: ${#sources[@]} files formatted, ${#units[@]} files tidy"
exit "$failed"
