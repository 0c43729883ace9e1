#!/usr/bin/env bash
# Show on a 1,000,000-row Paradox table (Open until the grid's first paint) against a plain scan
# of the same table through the provider, in the same run; and the show's peak memory against
# the table file's size. Goals: at most 1.5 times the scan's time, at most twice the file's size.
# Usage: run.sh BUILD_DIR [ROWS]
set -euo pipefail
build=$1
rows=${2:-1000000}
bin="$build/bench/grid/grid_bench"
if [ ! -x "$bin" ]; then
    echo "grid: grid_bench not built (needs the Paradox engine)"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin" make "$work" "$rows"
# Warm the page cache once so that both timings read from memory.
cat "$work"/* >/dev/null
scan=$("$bin" scan "$work")
show=$(QT_QPA_PLATFORM=offscreen "$bin" show "$work" 2>/dev/null)
echo "$scan"
echo "$show"
awk -v scan="$scan" -v show="$show" 'BEGIN {
    n = split(scan "\n" show, l, "\n")
    for (i = 1; i <= n; i++) { split(l[i], kv, " "); v[kv[1]] = kv[2] }
    used = v["peak_rss_kib"] - v["rss_before_open_kib"]
    printf "show/scan time: %.2f (goal <= 1.5)\n", v["show_seconds"] / v["scan_seconds"]
    printf "memory added by the show / file size: %.2f (goal <= 2.0); peak %.1f MiB, file %.1f MiB\n",
        used / v["file_kib"], v["peak_rss_kib"] / 1024, v["file_kib"] / 1024
}'
