#!/usr/bin/env bash
# The install rules: `cmake --install` into a prefix puts the program, its launcher and the two
# tools in bin/, stripped; its icon in every size under share/icons/hicolor/; a desktop entry that
# starts the launcher with that icon; the manual pages and the AppStream metainfo. The installed
# launcher makes the working folder on first use, keeps what is in it, gives the program a
# private runtime folder when there is none, and runs the program there; the tools run from the
# prefix. packaging/uninstall.sh removes every installed file and every folder the install made,
# also after a second install, and leaves the folders that were there before.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
top=$(mktemp -d)
home=$(mktemp -d)
trap 'rm -rf "$top" "$home"' EXIT
# A prefix that does not exist yet, inside a folder that does, with one folder of the install
# there already.
prefix="$top/prefix"
mkdir -p "$prefix/share/applications"
# The component's own lists, so that the lists of an install the user made stay as they are.
cmake --install "$build" --prefix "$prefix" --component program >/dev/null
cmake --install "$build" --prefix "$prefix" --component program >/dev/null
status=0
fail() { echo "FAIL: $*"; status=1; }
. "$src/app/testing/program_started.sh"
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
# Stripped: no symbol table is left (a plain `cmake --install` strips).
for tool in jet2paradox jetsql mkmdb; do
    if readelf -S --wide "$prefix/bin/$tool" | grep -q '\.symtab'; then
        fail "bin/$tool is not stripped"
    fi
done
for page in jet2paradox jet2paradox-start jetsql mkmdb; do
    check "share/man/man1/$page.1"
done
check share/metainfo/jet2paradox.metainfo.xml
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
launch() {  # launch [VAR=VALUE...]: the launcher with these variables set too
    (cd / && exec env "$@" HOME="$home" QT_QPA_PLATFORM=offscreen "$prefix/bin/jet2paradox-start") \
        >"$home/launch.log" 2>&1 &
    pid=$!
    program_started "$pid" "$prefix/bin/jet2paradox" "$home" "the launcher" "$home/launch.log"
    local i
    runtime=$(tr '\0' '\n' <"/proc/$pid/environ" | sed -n 's/^XDG_RUNTIME_DIR=//p')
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

# Without a desktop session the launcher gives the program the runtime folder the toolkit would
# make (so that it does not warn), private to the user; not a link put in its place.
tmp="$home/tmp"
mkdir "$tmp"
launch -u XDG_RUNTIME_DIR TMPDIR="$tmp"
[ "$runtime" = "$tmp/runtime-$(id -un)" ] || fail "runtime folder without a session: '$runtime'"
[ "$(stat -c '%a %U' "$runtime" 2>/dev/null)" = "700 $(id -un)" ] ||
    fail "runtime folder $runtime: $(stat -c '%a %U' "$runtime" 2>&1)"
! grep -q XDG_RUNTIME_DIR "$home/launch.log" || fail "the program warned: $(cat "$home/launch.log")"
rmdir "$tmp/runtime-$(id -un)"
mkdir "$home/foreign"
ln -s "$home/foreign" "$tmp/runtime-$(id -un)"
launch -u XDG_RUNTIME_DIR TMPDIR="$tmp"
[[ "$runtime" == "$tmp"/runtime-* && ! -L "$runtime" && -d "$runtime" ]] ||
    fail "with a link in the runtime folder's place the program got '$runtime'"
[ "$(stat -c '%a' "$runtime" 2>/dev/null)" = 700 ] || fail "runtime folder $runtime is not private"
# A session's own runtime folder is kept.
launch XDG_RUNTIME_DIR="$home/foreign"
[ "$runtime" = "$home/foreign" ] || fail "the session's runtime folder was replaced by '$runtime'"

# Uninstall: every file goes, and every folder the install made; the folder that was there before
# stays, and so does the folder holding the prefix.
[ -s "$build/install_manifest_program.txt" ] || fail "no install manifest"
bash "$src/packaging/uninstall.sh" "$build" program
left=$(cd "$top" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
[ "$left" = "./prefix ./prefix/share ./prefix/share/applications " ] ||
    fail "left after the uninstall: $left"
exit $status
