#!/usr/bin/env bash
# Installs the Debian packages listed in packages.txt that are missing, then
# configures the given CMake preset. Shared by ./run and ./test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
preset=$1

mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$top/packages.txt")
missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if (( ${#missing[@]} > 0 )); then
    as_root=()
    (( EUID == 0 )) || as_root=(sudo)
    echo "Installing: ${missing[*]}" >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
cmake --preset "$preset" -S "$top" >/dev/null
