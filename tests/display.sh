# Sourced by the test scripts that need an X server of their own: start_server
# starts Xvfb on the first free display number from 77 on, exports DISPLAY,
# and leaves the server's process id in `server` for the script's cleanup.
# Its readiness and its log go to the script's folder `work`. -displayfd says
# when the server takes clients.
start_server() {
    local display
    for display in $(seq 77 120); do
        [[ -e /tmp/.X$display-lock ]] && continue
        rm -f "$work/ready"
        Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -displayfd 3 3>"$work/ready" 2>"$work/xvfb.log" &
        server=$!
        local tries=100
        while (( tries-- > 0 )) && [[ ! -s $work/ready ]] && kill -0 "$server" 2>/dev/null; do sleep 0.05; done
        if [[ -s $work/ready ]]; then export DISPLAY=":$display"; return 0; fi
        wait "$server" 2>/dev/null
        server=""
    done
    return 1
}
