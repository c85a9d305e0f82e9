# Sourced by the test scripts. `check NAME COMMAND...` counts a pass or a
# failure; on a failure it runs the script's own show_failure, which says
# what the script saw. `wait_until SECONDS COMMAND...` polls the command
# until it succeeds: the seconds only bound a run that hangs.
failures=0
passes=0

check() {
    local name=$1
    shift
    if "$@"; then
        passes=$((passes + 1))
        echo "ok: $name"
    else
        failures=$((failures + 1))
        echo "FAILED: $name"
        show_failure
    fi
}

wait_until() {
    local tries=$(($1 * 10))
    shift
    while ((tries-- > 0)); do "$@" && return 0; sleep 0.1; done
    return 1
}
