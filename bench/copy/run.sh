#!/usr/bin/env bash
# run.sh BUILD_DIR
# The export command at scale: the four-column food table of a Jet 4 file copied into the keyed
# Paradox table ParaTest with jetsql (DELETE, then INSERT … SELECT … IN, as the program sends
# them), each figure timed against a baseline run alternately with it (bench/alternate: medians
# of several rounds, and the spread of the per-round ratios, since the machine may be shared):
#   goal 1   the copy of 1,000,000 rows against dd writing as many bytes with conv=fdatasync
#            into the same folder (the disk's own limit), and beside it dd over an old file of
#            that size, which frees the old blocks first as the DELETE does;
#   goal 2   the same copy against mdb-export of the table, both pinned to one processor;
#   goal 3   a copy of 10,000 rows, start-up included, against mdb-export of those rows;
#   goal 4   the copy's peak memory at 100,000 and 1,000,000 rows and at the most rows ParaTest
#            can hold, as growth per million rows;
#   goal 5   jetsql reading the table out as CSV against mdb-export, both to /dev/null;
#   goal 6   the copy on 8 processors against mdb-export (the earlier goal).
# Takes about a minute once the Jet files exist (the first run makes them, about half a minute).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
. "$top/bench/lib.sh"
jetsql="$build/tools/jetsql/jetsql"
alternate="$build/bench/alternate/alternate"
# ParaTest holds at most 65,535 blocks of 4,096 bytes, 56 records of 72 bytes each.
max_rows=3669960
mdb=$("$top/bench/fixtures/make-foods.sh" "$build" 1000000)
mdb_10k=$("$top/bench/fixtures/make-foods.sh" "$build" 10000)
mdb_100k=$("$top/bench/fixtures/make-foods.sh" "$build" 100000)
mdb_max=$("$top/bench/fixtures/make-foods.sh" "$build" "$max_rows")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/copy-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

del=$'DELETE FROM ParaTest \r\n'
insert() {  # the program's INSERT statement, from the Jet file $1
    printf 'INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) \r\nSELECT 番号, 食品群, 食品名, キロカロリ \r\nFROM 食品カロリ表 IN "%s"\r\n' "$1"
}
# A folder with ParaTest already holding the rows of $2 (every timed copy then starts by
# deleting as many rows as it copies, as the program's second export does).
folder() {
    mkdir -p "$tmp/$1"
    (cd "$tmp/$1" && "$jetsql" "$(cat "$top/sample/ParaTest.sql")" "$(insert "$2")" >/dev/null 2>&1)
    echo "$tmp/$1"
}
big=$(folder big "$mdb")
small=$(folder small "$mdb_10k")
mid=$(folder mid "$mdb_100k")
max=$(folder max "$mdb_max")
rows=$(cd "$big" && "$jetsql" "$del" "$(insert "$mdb")" 2>&1 >/dev/null | tail -n 1)
if [ "$rows" != 1000000 ]; then
    echo "ERROR: the copy reported $rows rows" >&2
    exit 1
fi
bytes=$(($(stat -c %s "$big/ParaTest.DB") + $(stat -c %s "$big/ParaTest.PX")))
cpu=$(($(nproc) - 1))

# Goal 1: the disk's limit. dd writes a new file each time, as the copy's table grows a new one.
# Beside it, dd over a file of as many bytes that is already there: it opens it truncating, so
# it frees the old blocks first, as the copy's DELETE frees the old rows' blocks before the
# INSERT writes new ones. That freeing is the filesystem's work (with online discard, a wait on
# the device), which the goal's baseline does not pay.
sync  # nothing left over from the step before to write back
dd_new=(dd if=/dev/zero of="$big/dd.out" bs=1M count="$bytes" iflag=count_bytes conv=fdatasync
    status=none)
dd_over=("${dd_new[@]/#of=*/of=$big/dd-over.out}")
"${dd_over[@]}"
out=$("$alternate" --rounds 7 \
    --run dd --setup "rm -f '$big/dd.out'" "${dd_new[@]}" \
    --run copy env -C "$big" "$jetsql" "$del" "$(insert "$mdb")" \
    --run over "${dd_over[@]}")
rm -f "$big/dd.out" "$big/dd-over.out"
r=$(line "ratio copy/dd" "$out")
copy_s=$(field median "$(line "run copy" "$out")")
over_s=$(field median "$(line "run over" "$out")")
goal 1 "copy of 1,000,000 rows / dd of as many bytes (fdatasync)" "$(field median "$r")" "<=" 1.3 \
    "[rounds $(field low "$r")-$(field high "$r"); copy $copy_s s, dd $(field median "$(line "run dd" "$out")") s, $((bytes / 1048576)) MiB]"
echo "         beside goal 1: dd over a file of as many bytes (its old blocks freed first) $over_s s; copy / that: $(awk -v a="$copy_s" -v b="$over_s" 'BEGIN { printf "%.3f", a / b }')"

# Goal 2: one processor for both.
sync  # nothing left over from the step before to write back
out=$("$alternate" --rounds 3 \
    --run export taskset -c "$cpu" mdb-export "$mdb" 食品カロリ表 \
    --run copy taskset -c "$cpu" env -C "$big" "$jetsql" "$del" "$(insert "$mdb")")
r=$(line "ratio copy/export" "$out")
goal 2 "copy / mdb-export, both on one processor" "$(field median "$r")" "<=" 0.2 \
    "[rounds $(field low "$r")-$(field high "$r"); copy $(field median "$(line "run copy" "$out")") s, mdb-export $(field median "$(line "run export" "$out")") s]"

# Goal 3: start-up counts at 10,000 rows. A trivial statement (an empty table's rows) is shown
# beside it.
empty="$tmp/empty"
mkdir -p "$empty"
(cd "$empty" && "$jetsql" "$(cat "$top/sample/ParaTest.sql")" >/dev/null 2>&1)
sync  # nothing left over from the step before to write back
out=$("$alternate" --rounds 15 \
    --run export mdb-export "$mdb_10k" 食品カロリ表 \
    --run copy env -C "$small" "$jetsql" "$del" "$(insert "$mdb_10k")" \
    --run trivial env -C "$empty" "$jetsql" "SELECT * FROM ParaTest")
r=$(line "ratio copy/export" "$out")
goal 3 "copy of 10,000 rows / mdb-export of them, start-up included" "$(field median "$r")" "<=" \
    0.5 "[rounds $(field low "$r")-$(field high "$r"); copy $(field median "$(line "run copy" "$out")") s, mdb-export $(field median "$(line "run export" "$out")") s; a trivial statement $(field median "$(line "run trivial" "$out")") s]"

# Goal 4: memory against rows.
sync  # nothing left over from the step before to write back
out=$("$alternate" --rounds 3 \
    --run 100k env -C "$mid" "$jetsql" "$del" "$(insert "$mdb_100k")" \
    --run 1m env -C "$big" "$jetsql" "$del" "$(insert "$mdb")" \
    --run max env -C "$max" "$jetsql" "$del" "$(insert "$mdb_max")")
k100=$(field peak_kib "$(line "run 100k" "$out")")
k1m=$(field peak_kib "$(line "run 1m" "$out")")
kmax=$(field peak_kib "$(line "run max" "$out")")
growth=$(awk -v a="$k100" -v b="$kmax" -v n="$max_rows" \
    'BEGIN { printf "%.2f", (b - a) / 1024 / ((n - 100000) / 1e6) }')
goal 4 "peak memory growth of the copy, MiB per million rows" "$growth" "<=" 0.5 \
    "[peak $(awk -v k="$k100" 'BEGIN { printf "%.1f", k / 1024 }') MiB at 100,000 rows, $(awk -v k="$k1m" 'BEGIN { printf "%.1f", k / 1024 }') at 1,000,000, $(awk -v k="$kmax" 'BEGIN { printf "%.1f", k / 1024 }') at $max_rows]"

# Goal 5: reading the table out as CSV, the same work on both sides.
sync  # nothing left over from the step before to write back
out=$("$alternate" --rounds 5 \
    --run export mdb-export "$mdb" 食品カロリ表 \
    --run read "$jetsql" "SELECT * FROM 食品カロリ表 IN '$mdb'")
r=$(line "ratio read/export" "$out")
goal 5 "jetsql SELECT * … IN as CSV / mdb-export" "$(field median "$r")" "<=" 0.1 \
    "[rounds $(field low "$r")-$(field high "$r"); read $(field median "$(line "run read" "$out")") s, mdb-export $(field median "$(line "run export" "$out")") s]"

# Goal 6 (held before): the copy on 8 processors.
procs=$((cpu + 1 < 8 ? cpu + 1 : 8))
sync  # nothing left over from the step before to write back
out=$("$alternate" --rounds 3 \
    --run export taskset -c "0-$((procs - 1))" mdb-export "$mdb" 食品カロリ表 \
    --run copy taskset -c "0-$((procs - 1))" env -C "$big" "$jetsql" "$del" "$(insert "$mdb")")
r=$(line "ratio copy/export" "$out")
goal 6 "copy / mdb-export on $procs processors" "$(field median "$r")" "<=" 0.25 \
    "[rounds $(field low "$r")-$(field high "$r"); copy $(field median "$(line "run copy" "$out")") s, mdb-export $(field median "$(line "run export" "$out")") s]"
