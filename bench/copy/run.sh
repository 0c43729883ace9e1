#!/usr/bin/env bash
# run.sh BUILD_DIR
# The copy of the export command at scale: the 1,000,000-row four-column Jet 4 table copied into
# a keyed Paradox table with jetsql (DELETE, then INSERT … SELECT … IN), timed in the same run as
# mdb-export of the same table to /dev/null (the reference reader) and as jetsql's read alone
# (SELECT … IN to /dev/null). Best of three runs each; prints the figures and the ratios.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
mdb=$("$top/bench/fixtures/make-foods-1m.sh" "$build")
jetsql="$build/tools/jetsql/jetsql"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/copy-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/Data"
cd "$tmp/Data"
"$jetsql" "$(cat "$top/sample/ParaTest.sql")" 2>/dev/null

# best SECONDS PEAK_KB of three runs of a command (output to /dev/null, errors kept apart)
best() {
    local s=999999 kb=0
    for _ in 1 2 3; do
        /usr/bin/time -f '%e %M' -o "$tmp/time" "$@" >/dev/null 2>"$tmp/err" || { cat "$tmp/err" >&2; exit 1; }
        read -r t m <"$tmp/time"
        if awk -v a="$t" -v b="$s" 'BEGIN { exit !(a < b) }'; then s=$t; kb=$m; fi
    done
    echo "$s $kb"
}

del=$'DELETE FROM ParaTest \r\n'
copy=$'INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) \r\nSELECT 番号, 食品群, 食品名, キロカロリ \r\nFROM 食品カロリ表 IN "'"$mdb"$'"\r\n'
read -r export_s export_kb < <(best mdb-export "$mdb" 食品カロリ表)
read -r copy_s copy_kb < <(best "$jetsql" "$del" "$copy")
copied=$(tail -n 1 "$tmp/err")
size=$(stat -c %s "$tmp/Data/ParaTest.DB")  # the million-row table, before the small copy
read -r read_s read_kb < <(best "$jetsql" "SELECT 番号, 食品群, 食品名, キロカロリ FROM 食品カロリ表 IN '$mdb'")
# Memory flat in the row count: the same copy of a 100,000-row table for comparison.
small="$tmp/foods-100k.mdb"
"$top/bench/fixtures/make-foods-csv.sh" 100000 "$tmp/small.csv"
"$build/tools/mkmdb/mkmdb" "$small" "食品カロリ表=$tmp/small.csv"
small_copy=${copy/"$mdb"/"$small"}
read -r _ small_kb < <(best "$jetsql" "$del" "$small_copy")

awk -v ex="$export_s" -v exkb="$export_kb" -v cp="$copy_s" -v cpkb="$copy_kb" -v rd="$read_s" \
    -v rdkb="$read_kb" -v skb="$small_kb" -v rows="$copied" -v size="$size" 'BEGIN {
    printf "baseline mdb-export of 1,000,000 rows to /dev/null: %.2f s (peak %.1f MB)\n", ex, exkb / 1024
    printf "copy (DELETE + INSERT ... SELECT ... IN), %s rows into %.1f MB of Paradox: %.2f s (peak %.1f MB) -> copy / mdb-export = %.3f (goal <= 0.25)\n", rows, size / 1048576, cp, cpkb / 1024, cp / (ex > 0 ? ex : 0.01)
    printf "read alone (SELECT ... IN to /dev/null as CSV): %.2f s (peak %.1f MB) -> read / mdb-export = %.3f\n", rd, rdkb / 1024, rd / (ex > 0 ? ex : 0.01)
    printf "peak memory of the copy: %.1f MB for 1,000,000 rows, %.1f MB for 100,000 rows\n", cpkb / 1024, skb / 1024
    if (rows != 1000000) { print "ERROR: the copy reported a different row count"; exit 1 }
}'
