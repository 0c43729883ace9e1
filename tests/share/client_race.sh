#!/usr/bin/env bash
# Whether the bed's SMB clients survive two PCs racing for one folder name, with nothing of
# jet2paradox running: each mount makes the folder with mkdir and removes it when it got it (what
# two writers taking a table's marker do), while a third process on the second PC keeps one file
# open and writes to it and lists another folder. Prints how many calls failed with EIO and how
# often each client's connection process gave up (its log names the call and the errno). With
# `aside`, whoever got the folder renames it to a name of its own before removing it, so that
# nothing is ever removed under the raced-for name. Run it inside the bed:
#   tests/share/testbed.sh tests/share/client_race.sh [SECONDS [aside]]     (default 20)
# Exits 1 when a client's connection process gave up, 0 when none did.
set -uo pipefail
: "${SHARE_A:?run inside tests/share/testbed.sh}" "${SHARE_B:?}"
seconds=${1:-20}
aside=${2:-}
bed=${SHARE_A%/pcA/mnt/*}
end=$((SECONDS + seconds))
mkdir -p "$SHARE_A/race-other"
: >"$SHARE_A/race-other/log"

race() {  # race FOLDER NAME
    local tries=0 got=0 eio=0 out
    while [ "$SECONDS" -lt "$end" ]; do
        tries=$((tries + 1))
        if out=$(mkdir "$1/race" 2>&1); then
            got=$((got + 1))
            if [ "$aside" = aside ]; then
                out=$({ mv "$1/race" "$1/race.$2.$tries" && rmdir "$1/race.$2.$tries"; } 2>&1)
            else
                out=$(rmdir "$1/race" 2>&1)
            fi
        fi
        case $out in *"Input/output error"*) eio=$((eio + 1)) ;; esac
    done
    echo "PC $2: $tries mkdir, $got got the folder, $eio calls failed with EIO"
}

bystander() {
    local n=0 write_eio=0 list_eio=0
    exec 3<>"$SHARE_B/race-other/log"
    while [ "$SECONDS" -lt "$end" ]; do
        n=$((n + 1))
        echo line >&3 2>/dev/null || write_eio=$((write_eio + 1))
        ls "$SHARE_B/race-other" >/dev/null 2>&1 || list_eio=$((list_eio + 1))
        sleep 0.01
    done
    echo "PC B, another process: $write_eio of $n writes to its open file failed," \
         "$list_eio of $n listings of another folder failed"
}

race "$SHARE_A" A &
race "$SHARE_B" B &
bystander &
wait
rc=0
for pc in pcA pcB; do
    exits=$(grep -c 'errno=' "$bed/$pc/smbnetfs.log" 2>/dev/null)
    echo "$pc: the connection process gave up ${exits:-0} times"
    grep 'errno=' "$bed/$pc/smbnetfs.log" 2>/dev/null | sed 's/.*->//' | sort | uniq -c
    [ "${exits:-0}" -gt 0 ] && rc=1
done
rm -rf "$SHARE_A/race-other" 2>/dev/null  # fails with EIO for a few seconds after a give-up
exit "$rc"
