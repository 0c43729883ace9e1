#!/usr/bin/env bash
# End to end, on a real X server with a window manager: the program starts from a prepared
# working folder, its window (found by its caption) has the client size of its layout and its
# frame is centred on the screen; it closes through the window manager with exit code 0. With
# ../Data missing the error box comes first and the window opens after OK. SIGTERM or SIGHUP (the
# end of the session) ends it with exit code 0, at once when no statement runs, also while the box
# is open.
#   window_e2e.sh PROGRAM ARTIFACT_DIR
set -euo pipefail
program=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/x11session.sh"
x11_require Xvfb openbox xdotool xwininfo xprop import
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'x11_stop; rm -rf "$work"' EXIT
x11_start wm
export QT_QPA_PLATFORM=xcb

start_program() {  # start_program FOLDER: runs the program with its current directory there
    (cd "$1/bin" && exec "$program") >"$work/out.log" 2>&1 &
    app_pid=$!
}

check_window() {  # check_window ID: client size, centred frame, no minimise or maximise
    local id=$1 frame x y w h fx fy fw fh ok=0 i
    read -r x y w h <<<"$(geometry "$id")"
    [ "$w $h" = "555 323" ] || fail "client area is ${w}x${h}, not 555x323"
    frame=$(frame_of "$id")
    # The frame is corrected once the margins arrive: give it a moment to settle.
    for i in $(seq 100); do
        read -r fx fy fw fh <<<"$(geometry "$frame")"
        if [ "$fx $fy" = "$(((1024 - fw) / 2)) $(((768 - fh) / 2))" ]; then ok=1; break; fi
        sleep 0.05
    done
    [ $ok = 1 ] || fail "frame ${fw}x${fh} at $fx,$fy is not centred on 1024x768"
    local hints
    hints=$(xprop -id "$id" _MOTIF_WM_HINTS | sed 's/.*= //')
    local functions
    functions=$(echo "$hints" | cut -d, -f2 | tr -d ' ')
    (((functions & 0x18) == 0)) || fail "minimise or maximise allowed ($hints)"
    (((functions & 0x22) == 0x22)) || fail "close or resize not allowed ($hints)"
    # The application icon for the caption and the taskbar (the platform hands the window
    # manager the sizes up to 48 px; the 256 px image is installed for the desktop).
    local icons size
    icons=$(xprop -id "$id" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
    for size in 16 24 32 48; do
        [[ "$icons" == *"($size x $size)"* ]] || fail "no ${size}px icon (has: $icons)"
    done
}

# 1. A normal start and a close through the window manager.
mkdir -p "$work/ok/bin" "$work/ok/Data"
start_program "$work/ok"
if id=$(find_window "$caption"); then
    check_window "$id"
    sleep 0.3
    import -window root "$artifacts/window.png"
    xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
    wait_exit 10
    [ "$rc" = 0 ] || fail "exit code after closing: $rc"
else
    fail "no window titled '$caption'"
    wait_exit 1
fi

# 2. ../Data missing: the error box first, then the window.
mkdir -p "$work/nodata/bin"
start_program "$work/nodata"
if box=$(find_window 'jet2paradox'); then
    if xdotool search --onlyvisible --name "^${caption}\$" >/dev/null 2>&1; then
        fail "the window is shown before the error box is answered"
    fi
    sleep 0.3
    import -window root "$artifacts/error-box.png"
    xdotool windowactivate --sync "$box" key --clearmodifiers Return
    if id=$(find_window "$caption"); then
        check_window "$id"
        sleep 0.3
        import -window root "$artifacts/window-after-error.png"
        # The focus is on 表の全データ削除: Enter runs it, and with no data folder its error
        # comes back in a box of its own.
        xdotool windowactivate --sync "$id" key --clearmodifiers Return
        if box=$(find_window 'jet2paradox'); then
            xdotool windowactivate --sync "$box" key --clearmodifiers Return
        else
            fail "Enter on the window did not run the focused button's command"
        fi
        xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
        wait_exit 10
        [ "$rc" = 0 ] || fail "exit code after a failed start and closing: $rc"
    else
        fail "no window after the error box"
        wait_exit 1
    fi
else
    fail "no error box with ../Data missing"
    wait_exit 1
fi

# 3. The end of the session (SIGTERM at log-off or shut-down, SIGHUP when the terminal goes):
# with the window open, and with the error box open.
for run in ok:TERM ok:HUP nodata:TERM; do
    folder=${run%%:*}
    signal=${run##*:}
    start_program "$work/$folder"
    if [ $folder = ok ]; then find_window "$caption" >/dev/null; else find_window 'jet2paradox' >/dev/null; fi ||
        fail "nothing shown in $folder"
    kill -"$signal" "$app_pid"
    wait_exit 2
    [ "$rc" = 0 ] || fail "exit code after SIG$signal ($folder): $rc"
done

if [ $failures -ne 0 ]; then
    echo "--- program output"; cat "$work/out.log"
    exit 1
fi
echo "end-to-end window checks passed; screenshots in $artifacts"
