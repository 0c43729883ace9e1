#!/usr/bin/env bash
# Show on a 1,000,000-row Paradox table (Open until the grid's first paint) against a plain scan
# of the same table through the provider, in the same run; and the show's peak memory against
# the table file's size. Goals: at most 1.5 times the scan's time, at most twice the file's size.
# Scan and show alternate five times; the best time of each is compared, since the machine is
# shared and a single pair can be thrown by other work.
# Usage: run.sh BUILD_DIR [ROWS]
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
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
all=""
for i in 1 2 3 4 5; do
    all+=$("$bin" scan "$work")$'\n'
    all+=$(QT_QPA_PLATFORM=offscreen "$bin" show "$work" 2>/dev/null)$'\n'
done
summary=$(echo "$all" | awk '
    NF == 2 {
        if (!($1 in best) || $2 < best[$1]) best[$1] = $2
        last[$1] = $2
    }
    END {
        printf "rows %d; best of 5: scan %.3f s, show %.3f s (Open %.3f s, grid up to date and painted %.3f s)\n",
            last["show_rows"], best["scan_seconds"], best["show_seconds"], best["show_open_seconds"],
            best["show_seconds"] - best["show_open_seconds"]
        printf "show/scan time: %.2f\n", best["show_seconds"] / best["scan_seconds"]
        used = last["peak_rss_kib"] - last["rss_before_open_kib"]
        printf "memory added by the show / file size: %.2f; peak %.1f MiB in all, file %.1f MiB\n",
            used / last["file_kib"], last["peak_rss_kib"] / 1024, last["file_kib"] / 1024
    }')
echo "$summary"
value() { sed -E 's/^[^:]*: ([0-9.]+).*/\1/' <<<"$(line "$1" "$summary")"; }
goal 6 "show of $rows rows / scan of them" "$(value "show/scan time")" "<=" 1.5 "[best of 5 each]"
goal 6 "memory added by the show / table file size" "$(value "memory added")" "<=" 2
