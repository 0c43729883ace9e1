# Sourced by the end-to-end tests: starts a private X server (Xvfb) on a free display, with the
# openbox window manager when asked, and stops both by their pids when the test ends. Also the
# window helpers the tests share.
#   x11_require TOOL...  exits 77 (the test is skipped) unless every tool is installed
#   fail MESSAGE       prints a failure and counts it in `failures`
#   caption            the main window's caption
#   x11_start [wm]     start the server (and the window manager); sets DISPLAY
#   x11_stop           stop what x11_start started (also run on exit)
#   find_window NAME   id of the visible window whose title is exactly NAME (waits up to 30 s)
#   wait_exit SECONDS  waits for the program started in app_pid to end; rc is its exit code
#   frame_of ID        the window manager's frame around client window ID
#   geometry ID        "x y width height" of window ID, from xwininfo

x11_pids=()
x11_dir=""
caption='JET DB → Paradoxへエクスポート'
failures=0

x11_require() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
    done
}

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

x11_stop() {
    local i
    for ((i = ${#x11_pids[@]} - 1; i >= 0; i--)); do
        kill "${x11_pids[$i]}" 2>/dev/null || true
        wait "${x11_pids[$i]}" 2>/dev/null || true
    done
    x11_pids=()
    [ -n "$x11_dir" ] && rm -rf "$x11_dir"
    x11_dir=""
}

x11_start() {
    x11_dir=$(mktemp -d)
    trap x11_stop EXIT
    local fifo="$x11_dir/display"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    x11_pids+=($!)
    local number
    read -r -t 10 number <"$fifo" || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$number"
    if [ "${1:-}" = wm ]; then
        openbox --sm-disable >/dev/null 2>&1 &
        x11_pids+=($!)
        local i
        for i in $(seq 100); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
            sleep 0.05
        done
        echo "openbox did not start" >&2
        return 1
    fi
}

# Waits up to 30 s (a loaded machine can take that long to show a window) for a visible window
# with exactly this name, and prints its id.
find_window() {
    local name=$1 i id
    for i in $(seq 600); do
        id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.05
    done
    return 1
}

frame_of() {
    xwininfo -id "$1" -tree | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p'
}

geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# The caller's program, started in the background with its pid in app_pid: waits up to SECONDS
# for it to end and sets rc to its exit code, or to "timeout" after killing it.
wait_exit() {  # wait_exit SECONDS: sets rc to the program's exit code, or "timeout"
    local i
    for i in $(seq $(($1 * 20))); do
        if ! kill -0 "$app_pid" 2>/dev/null; then
            rc=0
            wait "$app_pid" || rc=$?
            return
        fi
        sleep 0.05
    done
    kill -KILL "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    rc=timeout
}
