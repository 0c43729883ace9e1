#!/usr/bin/env bash
# End to end, on a real X server with a window manager: how the program is started.
# 1. Options meant for the toolkit (-qwindowtitle, -geometry, -reverse, -style) change nothing:
#    the window keeps its caption, its client size and its place in the middle of the screen.
# 2. The desktop entry's command, with an empty home folder: the launcher makes ~/jet2paradox with
#    bin/, Data/ and DB_MDB/ and starts the program in bin/; the window opens without a box, the
#    first command reports the missing table in a box, and closing ends with exit code 0.
#   start_e2e.sh BUILD_DIR SOURCE_DIR ARTIFACT_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/x11session.sh"
x11_require Xvfb openbox xdotool xwininfo
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'x11_stop; rm -rf "$work"' EXIT
x11_start wm
export QT_QPA_PLATFORM=xcb

close_window() {  # close_window ID: Alt+F4, then the exit code must be 0
    xdotool windowactivate --sync "$1" key --clearmodifiers alt+F4
    wait_exit 10
    [ "$rc" = 0 ] || fail "exit code after closing ($2): $rc"
}

# 1. The toolkit's own options on the command line.
mkdir -p "$work/plain/bin" "$work/plain/Data"
(cd "$work/plain/bin" && exec "$build/app/jet2paradox" -qwindowtitle Other -geometry 200x100+0+0 \
    -reverse -style windows) >"$work/plain.log" 2>&1 &
app_pid=$!
if id=$(find_window "$caption"); then
    read -r x y w h <<<"$(geometry "$id")"
    [ "$w $h" = "555 323" ] || fail "with options the client area is ${w}x${h}, not 555x323"
    # The window manager places the frame; the window itself sits near the middle, not at 0,0.
    ((x > 100 && y > 100)) || fail "with options the window is at $x,$y"
    close_window "$id" "started with options"
else
    fail "with options there is no window titled '$caption'"
    kill -TERM "$app_pid" 2>/dev/null || true
    wait_exit 2
fi

# 2. The desktop entry's command with an empty home folder, as on the first start after an
# install (the launcher is found on the search path, where the install puts it beside the program).
command=$(sed -n 's/^Exec=//p' "$source_dir/app/icon/jet2paradox.desktop")
home="$work/home"
mkdir -p "$home"
(cd / && HOME="$home" PATH="$build/app:$PATH" exec $command) >"$work/launcher.log" 2>&1 &
app_pid=$!
if id=$(find_window "$caption"); then
    for sub in bin Data DB_MDB; do
        [ -d "$home/jet2paradox/$sub" ] || fail "the launcher did not make ~/jet2paradox/$sub"
    done
    if xdotool search --onlyvisible --name '^jet2paradox$' >/dev/null 2>&1; then
        fail "a box is shown at the start although ~/jet2paradox/Data exists"
    fi
    # The focus is on 表の全データ削除: Enter runs it, and ParaTest is missing.
    xdotool windowactivate --sync "$id" key --clearmodifiers Return
    if box=$(find_window 'jet2paradox'); then
        sleep 0.3
        import -window root "$artifacts/first-start-box.png" 2>/dev/null || true
        xdotool windowactivate --sync "$box" key --clearmodifiers Return
    else
        fail "the first command on an empty working folder showed no box"
    fi
    close_window "$id" "started by the launcher"
else
    fail "the desktop entry's command ($command) opened no window"
    kill -TERM "$app_pid" 2>/dev/null || true
    wait_exit 2
fi

if [ $failures -ne 0 ]; then
    for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done
    exit 1
fi
echo "end-to-end start checks passed"
