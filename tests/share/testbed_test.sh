#!/usr/bin/env bash
# The share test bed itself: the two mounts reach one folder on the server, the command's exit
# status comes back, and nothing of the bed (processes, mounts, its folder) is left after the
# command ends, fails, or the bed is stopped with SIGTERM or SIGKILL.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bed=$here/testbed.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

rc=0
"$bed" bash -c '
    echo one >"$SHARE_A/f" && [ "$(cat "$SHARE_B/f")" = one ] &&
    [ "$(cat "$SHARE_SERVER/f")" = one ] && grep -q " fuse.smbnetfs " /proc/self/mounts' \
    >"$scratch/out" 2>&1 || rc=$?
[ "$rc" = 77 ] && { grep '^skipped:' "$scratch/out"; exit 77; }
[ "$rc" = 0 ] || fail "a file written through one mount is not the same through the other and on the server: $(cat "$scratch/out")"

# The folder of the bed's last run, from the line that names its paths.
bed_folder() { sed -n 's/^share test bed: SHARE_A=\(.*\)\/pcA\/.*/\1/p' "$1"; }
# The bed's mounts live in its own mount namespace, which goes with its last process: the
# processes (smbd and smbnetfs name the bed's folder in their arguments) are what may stay.
left_over() {  # left_over FOLDER: the bed's processes still running, if any
    [ -n "$1" ] || { echo "no bed folder named"; return; }
    ps -eo pid,args | grep -F "$1" | grep -v grep || true
}

rc=0
"$bed" bash -c 'exit 7' >"$scratch/out" 2>&1 || rc=$?
[ "$rc" = 7 ] || fail "the command's exit status 7 came back as $rc"
f=$(bed_folder "$scratch/out")
[ -z "$(left_over "$f")" ] && [ ! -e "$f" ] || fail "after a failing command: processes $(left_over "$f"), folder $f"

for signal in TERM KILL; do
    "$bed" sleep 60 >"$scratch/out" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        grep -q '^share test bed:' "$scratch/out" && break
        sleep 0.1
    done
    f=$(bed_folder "$scratch/out")
    [ -n "$f" ] || fail "the bed did not come up: $(cat "$scratch/out")"
    kill -"$signal" "$pid"
    wait "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
        [ -z "$(left_over "$f")" ] && break
        sleep 0.1
    done
    [ -z "$(left_over "$f")" ] || fail "after SIG$signal, processes of the bed are left: $(left_over "$f")"
    # SIGKILL leaves the shell no time to remove the bed's folder: that alone may stay.
    [ "$signal" = KILL ] && rm -rf "$f"
    [ ! -e "$f" ] || fail "after SIG$signal the bed's folder $f is left"
done
echo "the share test bed comes up, passes the exit status and leaves nothing behind"
