#!/usr/bin/env bash
# run.sh BUILD_DIR
# The export command onto a shared folder: the copy of 1,000,000 rows into ParaTest in a Data
# folder on a Samba share, reached through an SMB client mount (tests/share/testbed.sh: smbd on
# 127.0.0.1 and smbnetfs), timed against dd writing as many bytes there with conv=fdatasync,
# alternately (bench/alternate):
#   goal 7   copy onto the share / dd onto the share, the Jet file on the local disk; beside it
#            the same copy with the Jet file on the share too (the whole working folder there).
# Where the share cannot be set up (no root, no FUSE, no smbd or smbnetfs) the goal's line says
# why instead of a figure. A few minutes: the share takes about 20 MB/s on loopback.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
. "$top/bench/lib.sh"
what="copy of 1,000,000 rows onto a share / dd of as many bytes there"
not_measured() {
    printf 'goal %-3s %-58s %8s  (goal <= 1.3)  %s\n' 7 "$what" "-" "$*"
    exit 0
}

if [ -z "${SHARE_A:-}" ]; then
    mdb=$("$top/bench/fixtures/make-foods.sh" "$build" 1000000)
    out=$(mktemp)
    trap 'rm -f "$out"' EXIT
    rc=0
    SHARE_BENCH_MDB=$mdb "$top/tests/share/testbed.sh" bash "$here/run.sh" "$build" >"$out" 2>&1 ||
        rc=$?
    if [ "$rc" = 77 ]; then
        not_measured "not measured: $(sed -n 's/^skipped: //p' "$out")"
    fi
    grep -v '^share test bed:' "$out" || true
    [ "$rc" = 0 ] || not_measured "NOT MET: the benchmark failed on the share (status $rc)"
    exit 0
fi

# ---- inside the test bed
jetsql="$build/tools/jetsql/jetsql"
alternate="$build/bench/alternate/alternate"
mdb=$SHARE_BENCH_MDB
del=$'DELETE FROM ParaTest \r\n'
insert() {  # the program's INSERT statement, from the Jet file $1
    printf 'INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) \r\nSELECT 番号, 食品群, 食品名, キロカロリ \r\nFROM 食品カロリ表 IN "%s"\r\n' "$1"
}
big=$SHARE_A/big
mkdir -p "$big" "$SHARE_A/DB_MDB"
if ! err=$(cd "$big" && "$jetsql" "$(cat "$top/sample/ParaTest.sql")" "$(insert "$mdb")" 2>&1 >/dev/null); then
    not_measured "NOT MET: the copy fails on the share: $(tail -n 1 <<<"$err")"
fi
bytes=$(($(stat -c %s "$SHARE_SERVER/big/ParaTest.DB") + $(stat -c %s "$SHARE_SERVER/big/ParaTest.PX")))
cp "$mdb" "$SHARE_A/DB_MDB/ForExport.mdb"
shared_mdb=$SHARE_A/DB_MDB/ForExport.mdb

sync
dd_new=(dd if=/dev/zero of="$big/dd.out" bs=1M count="$bytes" iflag=count_bytes conv=fdatasync
    status=none)
out=$("$alternate" --rounds 7 \
    --run dd --setup "rm -f '$big/dd.out'" "${dd_new[@]}" \
    --run copy env -C "$big" "$jetsql" "$del" "$(insert "$mdb")" \
    --run shared env -C "$big" "$jetsql" "$del" "$(insert "$shared_mdb")")
rm -f "$big/dd.out"
r=$(line "ratio copy/dd" "$out")
rs=$(line "ratio shared/dd" "$out")
goal 7 "$what" "$(field median "$r")" "<=" 1.3 \
    "[rounds $(field low "$r")-$(field high "$r"); copy $(field median "$(line "run copy" "$out")") s, dd $(field median "$(line "run dd" "$out")") s, $((bytes / 1048576)) MiB]"
echo "         beside goal 7: the Jet file on the share too $(field median "$(line "run shared" "$out")") s; that / dd: $(field median "$rs")"
