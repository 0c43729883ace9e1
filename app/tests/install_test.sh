#!/usr/bin/env bash
# The install rules: `cmake --install` into an empty prefix puts the program, its launcher and the
# two tools in bin/, its icon in every size under share/icons/hicolor/, and a desktop entry that
# starts the launcher with that icon. The installed launcher makes the working folder on first
# use, keeps what is in it, and runs the program there; the tools run from the prefix. The list
# the install writes removes every installed file again.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
prefix=$(mktemp -d)
home=$(mktemp -d)
trap 'rm -rf "$prefix" "$home"' EXIT
# The component's own list, so that the list of an install the user made stays as it is.
cmake --install "$build" --prefix "$prefix" --component program >/dev/null
manifest="$build/install_manifest_program.txt"
status=0
fail() { echo "FAIL: $*"; status=1; }
check() { [ -e "$prefix/$1" ] || fail "missing: $1"; }
for tool in jet2paradox jet2paradox-start jetsql mkmdb; do
    [ -x "$prefix/bin/$tool" ] || fail "bin/$tool is missing or not executable"
done
for size in 16 24 32 48 256; do
    png="share/icons/hicolor/${size}x${size}/apps/jet2paradox.png"
    check "$png"
    if [ -e "$prefix/$png" ]; then
        # A PNG whose header gives the size of its folder, in 32-bit colour (RGBA, type 6).
        read -r w h type < <(od -An -tu1 -j16 -N10 "$prefix/$png" |
            awk '{print $3*256+$4, $7*256+$8, $10}')
        [ "$w $h $type" = "$size $size 6" ] || fail "$png is ${w}x${h} colour type $type"
    fi
done
desktop="$prefix/share/applications/jet2paradox.desktop"
check share/applications/jet2paradox.desktop
if [ -e "$desktop" ]; then
    for line in 'Type=Application' 'Exec=jet2paradox-start' 'Icon=jet2paradox' 'Terminal=false'; do
        grep -qx "$line" "$desktop" || fail "desktop entry lacks $line"
    done
fi

# The tools, run from the prefix with nothing of the build tree at hand.
for tool in jetsql mkmdb; do
    out=$(cd / && "$prefix/bin/$tool" --version 2>&1) || fail "$tool --version failed: $out"
    [[ "$out" == "$tool "[0-9]* ]] || fail "$tool --version printed: $out"
done

# The launcher: started with an empty home folder, it makes the working folder and execs the
# program in bin/ (the same process, so its current folder can be read under /proc).
launch() {
    (cd / && HOME="$home" QT_QPA_PLATFORM=offscreen exec "$prefix/bin/jet2paradox-start") \
        >"$home/launch.log" 2>&1 &
    pid=$!
    local i
    for i in $(seq 100); do
        [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$prefix/bin/jet2paradox" ] && break
        sleep 0.05
    done
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$prefix/bin/jet2paradox" ] ||
        fail "the launcher did not start the installed program: $(cat "$home/launch.log")"
    [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$home/jet2paradox/bin" ] ||
        fail "the program runs in $(readlink "/proc/$pid/cwd"), not in ~/jet2paradox/bin"
    # SIGTERM ends the program normally once it holds the signal back for its session watcher.
    for i in $(seq 100); do
        mask=$(awk '/^SigBlk:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
        (((0x${mask:-0} & 0x4000) != 0)) && break
        sleep 0.05
    done
    kill -TERM "$pid" 2>/dev/null || true
    local rc=0
    wait "$pid" || rc=$?
    [ $rc = 0 ] || fail "exit code $rc after the end of the session: $(cat "$home/launch.log")"
}
launch
for sub in bin Data DB_MDB; do
    [ -d "$home/jet2paradox/$sub" ] || fail "the launcher did not make ~/jet2paradox/$sub"
done
# A second start keeps what the user put there, also when Data/ is a link to a folder elsewhere.
mkdir "$home/shared"
echo keep >"$home/shared/ParaTest.DB"
rmdir "$home/jet2paradox/Data"
ln -s "$home/shared" "$home/jet2paradox/Data"
echo keep >"$home/jet2paradox/DB_MDB/ForExport.mdb"
launch
[ "$(cat "$home/jet2paradox/Data/ParaTest.DB")" = keep ] || fail "the table in Data/ changed"
[ -L "$home/jet2paradox/Data" ] || fail "the link Data/ was replaced"
[ "$(cat "$home/jet2paradox/DB_MDB/ForExport.mdb")" = keep ] || fail "ForExport.mdb changed"

# Uninstall: every file the install listed goes; nothing else was put in the prefix.
[ -s "$manifest" ] || fail "no install manifest"
xargs -d '\n' rm -f <"$manifest"
left=$(find "$prefix" -type f)
[ -z "$left" ] || fail "left after removing the listed files: $left"
exit $status
