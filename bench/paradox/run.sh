#!/usr/bin/env bash
# Appends and scans 1,000,000 rows of the program's table shape with the engine and with pxlib,
# and compares their rates (goals: append at least 150 times pxlib's, scan at least 5 times).
# pxlib appends a few thousand rows a second, the slower the larger its table, so its baseline
# alone takes about five minutes; PARADOX_BENCH_PXLIB_ROWS=100000 runs it on fewer rows in about
# ten seconds (a quick look only: its rates on a small table are higher, which lowers the ratios).
#   bench/paradox/run.sh BUILD_DIR
set -euo pipefail
build=${1:?build folder}
. "$(dirname "$0")/../lib.sh"
rows=${PARADOX_BENCH_ROWS:-1000000}
px_rows=${PARADOX_BENCH_PXLIB_ROWS:-$rows}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target paradox_bench >/dev/null
out=$("$build/bench/paradox/paradox_bench" "$work" "$rows" "$px_rows")
echo "$out"
ratio() { sed -E 's/.*ratio ([0-9.]+)x.*/\1/' <<<"$(line "$1" "$out")"; }
goal 6 "Paradox append rate / pxlib's" "$(ratio "append:")" ">=" 150 \
    "[engine $rows rows, pxlib $px_rows]"
goal 6 "Paradox scan rate / pxlib's" "$(ratio "scan:")" ">=" 5 "[engine $rows rows, pxlib $px_rows]"
