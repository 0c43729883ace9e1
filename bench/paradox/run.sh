#!/usr/bin/env bash
# Appends and scans 1,000,000 rows of the program's table shape with the engine and with pxlib
# (its append takes a few minutes); PARADOX_BENCH_PXLIB_ROWS runs the baseline on fewer rows.
#   bench/paradox/run.sh BUILD_DIR
set -euo pipefail
build=${1:?build folder}
rows=${PARADOX_BENCH_ROWS:-1000000}
px_rows=${PARADOX_BENCH_PXLIB_ROWS:-$rows}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target paradox_bench >/dev/null
"$build/bench/paradox/paradox_bench" "$work" "$rows" "$px_rows"
