#!/usr/bin/env bash
# Runs every benchmark (each bench/*/run.sh) against the build in build/, then repeats the goals'
# lines ("goal N …", each figure beside its goal and whether it is met) as a summary. Every figure
# is a ratio against a baseline timed in the same run. About seven minutes on a 15-core machine,
# five of them for pxlib's append alone (PARADOX_BENCH_PXLIB_ROWS=100000 shortens it, see
# bench/paradox/run.sh), and a minute more the first time, to make the Jet files (kept in
# build/bench/fixtures).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for s in "$top"/bench/*/run.sh; do
    [ -f "$s" ] || continue
    echo "== $(basename "$(dirname "$s")")"
    sync  # what earlier benchmarks left to write back should not slow the next one's syncs
    bash "$s" "$top/build" | tee -a "$log"
done
echo "== summary"
grep '^goal' "$log" | sort -s -k2,2n
