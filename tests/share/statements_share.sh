#!/usr/bin/env bash
# The statements of 実行 on a shared folder give the same table as on a local disk: a working
# folder laid out as ./run lays it out, once on the local disk and once on the share (through the
# first PC's mount), and jetsql runs DELETE FROM ParaTest and INSERT … SELECT … IN from each bin/.
# ParaTest's files must then hold the same bytes, whichever PC ran the statements and however
# often, the other PC must read the same rows, and only the table's own files may stay in Data.
# Run inside testbed.sh:
#   testbed.sh statements_share.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
: "${SHARE_A:?run inside tests/share/testbed.sh}" "${SHARE_B:?}" "${SHARE_SERVER:?}"
jetsql=$build/tools/jetsql/jetsql
[ -x "$jetsql" ] && [ -x "$build/tools/mkmdb/mkmdb" ] ||
    { echo "skipped: jetsql and mkmdb are not built"; exit 77; }
local_work=$(mktemp -d)
trap 'rm -rf "$local_work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# The two statements exactly as the window sends them, from bin/ of a working folder.
run_export() {  # run_export WORK_DIR
    (cd "$1/bin" && "$jetsql" -c 'Data Source=../Data;Extended Properties="Paradox 5.x;"' \
        $'DELETE FROM ParaTest \r\n' \
        $'INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) \r\nSELECT 番号, 食品群, 食品名, キロカロリ \r\nFROM 食品カロリ表 IN "../DB_MDB/ForExport.mdb"\r\n' \
        >/dev/null)
}
same_table() {  # same_table DIR_1 DIR_2 WHAT: ParaTest's files byte for byte
    local f
    for f in ParaTest.DB ParaTest.PX; do
        cmp -s "$1/$f" "$2/$f" || fail "$3: $f differs from the local disk's ($(cmp "$1/$f" "$2/$f" 2>&1 | head -1))"
    done
}
only_table_files() {  # only_table_files DIR WHAT
    local left
    left=$(ls -A "$1" | grep -vx -e ParaTest.DB -e ParaTest.PX || true)
    [ -z "$left" ] || fail "$2: besides the table, Data holds: $(tr '\n' ' ' <<<"$left")"
}

"$src/scripts/prepare-sample.sh" "$build" "$local_work/sample" >/dev/null
run_export "$local_work/sample" 2>"$local_work/err" ||
    fail "the statements failed on the local disk: $(cat "$local_work/err")"
expected_rows=$(cd "$local_work/sample/Data" && "$jetsql" "SELECT * FROM ParaTest")

# The same working folder made on the share through the first PC's mount, as ./run would make it
# there; the files are then read on the server's disk.
shared=$SHARE_A/sample
"$src/scripts/prepare-sample.sh" "$build" "$shared" >/dev/null 2>"$local_work/err" ||
    fail "the working folder cannot be made on the share: $(cat "$local_work/err")"
run_export "$shared" 2>"$local_work/err" ||
    fail "the statements failed on the share: $(cat "$local_work/err")"
same_table "$local_work/sample/Data" "$SHARE_SERVER/sample/Data" "after 実行 through the first mount"
only_table_files "$SHARE_SERVER/sample/Data" "after 実行 through the first mount"

# The second PC reads the same rows, then runs 実行 again (a full table this time): the same
# bytes once more.
rows_b=$(cd "$SHARE_B/sample/Data" && "$jetsql" "SELECT * FROM ParaTest" 2>"$local_work/err") ||
    fail "the second mount cannot read ParaTest: $(cat "$local_work/err")"
[ "$rows_b" = "$expected_rows" ] || fail "the second mount reads other rows than the local disk holds"
run_export "$SHARE_B/sample" 2>"$local_work/err" ||
    fail "the statements failed through the second mount: $(cat "$local_work/err")"
run_export "$local_work/sample" 2>/dev/null
same_table "$local_work/sample/Data" "$SHARE_SERVER/sample/Data" "after 実行 twice, through both mounts"
only_table_files "$SHARE_SERVER/sample/Data" "after 実行 twice, through both mounts"
echo "実行's statements give the same ParaTest on the share as on the local disk"
