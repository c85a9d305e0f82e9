# Sourced by the test scripts that drive real programs: each argument is
# PROGRAM:DEBIAN_PACKAGE. When one is missing the script says what to install
# and exits 77, which CTest reports as skipped (SKIP_RETURN_CODE), never as
# passed.
needs_tools() {
    local want missing=() packages=()
    for want in "$@"; do
        command -v "${want%%:*}" >/dev/null 2>&1 && continue
        missing+=("${want%%:*}")
        packages+=("${want#*:}")
    done
    ((${#missing[@]} == 0)) && return 0
    echo "SKIPPED: ${missing[*]} not installed; apt-get install ${packages[*]} (or tools/setup.sh --tests release)"
    exit 77
}
