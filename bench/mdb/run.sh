#!/usr/bin/env bash
# run.sh BUILD_DIR
# Scans the 1,000,000-row four-column food table (a Jet 4 file made once with tools/mkmdb from
# the sample foods) with the project's reader, timed in the same run as mdb-export of the same
# table to /dev/null, and prints both times, their ratio and the peak memory of each. A
# 100,000-row file is scanned too, to show that the reader's memory does not grow with the rows,
# and the same 1,000,000 rows in a Jet 3 file in code page 932 (mdb-export with CP932 to match).
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
dir="$build/bench/mdb"
mkdir -p "$dir"

make_file() {  # ROWS OUT.mdb [mkmdb options]
    local rows=$1 out=$2
    shift 2
    [ -f "$out" ] && return 0
    local csv
    csv=$(mktemp "$dir/foods.XXXXXX.csv")
    LC_ALL=C awk -v rows="$rows" -F, '
        NR == 1 { sub(/\r$/, ""); header = $0; next }
        { sub(/\r$/, ""); group[n] = $2; name[n] = $3; kcal[n] = $4; n++ }
        END {
            print header
            for (i = 1; i <= rows; i++) { k = (i - 1) % n; printf "%d,%s,%s,%s\n", i, group[k], name[k], kcal[k] }
        }' "$top/sample/food-calories.csv" > "$csv"
    "$build/tools/mkmdb/mkmdb" "$@" "$out" "食品カロリ表=$csv"
    rm -f "$csv"
}

big="$dir/foods-1m.mdb"
small="$dir/foods-100k.mdb"
make_file 1000000 "$big"
make_file 100000 "$small"
jet3="$dir/foods-1m-jet3.mdb"
make_file 1000000 "$jet3" --jet3 --codepage 932

# Best of three runs each: wall seconds and peak resident kilobytes.
measure() {  # LABEL COMMAND...
    local label=$1; shift
    local best="" rss=""
    for _ in 1 2 3; do
        local out
        out=$( { /usr/bin/time -f '%e %M' "$@" > /dev/null; } 2>&1 | tail -1)
        local t=${out% *} m=${out#* }
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
        rss=$m
    done
    printf '%-28s %6.2f s  %8d KiB\n' "$label" "$best" "$rss"
    echo "$best" > "$dir/.last"
}

echo "file: $big ($(stat -c %s "$big") bytes)"
measure "mdb-export (baseline)" mdb-export "$big" 食品カロリ表
base=$(cat "$dir/.last")
measure "mdbscan, 1,000,000 rows" "$build/bench/mdb/mdbscan" "$big" 食品カロリ表
ours=$(cat "$dir/.last")
measure "mdbscan, 100,000 rows" "$build/bench/mdb/mdbscan" "$small" 食品カロリ表
goal 6 "Jet scan speed-up over mdb-export, 1,000,000 rows" \
    "$(awk -v b="$base" -v o="$ours" 'BEGIN { printf "%.1f", b / (o < 0.005 ? 0.005 : o) }')" ">=" 8

echo "file: $jet3 ($(stat -c %s "$jet3") bytes, Jet 3, code page 932)"
measure "mdb-export (baseline)" env MDB_JET3_CHARSET=CP932 mdb-export "$jet3" 食品カロリ表
base=$(cat "$dir/.last")
measure "mdbscan, 1,000,000 rows" "$build/bench/mdb/mdbscan" "$jet3" 食品カロリ表
ours=$(cat "$dir/.last")
awk -v b="$base" -v o="$ours" 'BEGIN {
    if (o < 0.005) o = 0.005
    printf "speed-up over mdb-export: %.1fx\n", b / o }'
