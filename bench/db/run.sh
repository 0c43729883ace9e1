#!/usr/bin/env bash
# Query Open of a 1,000,000-row Paradox table against a plain provider scan of it, and the
# memory it takes against the table file's size. Each is run three times, interleaved, and the
# fastest run counts (the machine is shared). $1: the build folder.
set -euo pipefail
build=${1:?build folder}
bin="$build/bench/db/db_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin" create "$work" "${ROWS:-1000000}"
file_kb=$(( $(stat -c %s "$work/Bench.DB") / 1024 ))
"$bin" scan "$work" >/dev/null   # warms the page cache
field() { sed -E "s/.* $1=([0-9]+).*/\1/"; }
best_scan=; best_open=; scan_kb=; open_kb=
for _ in 1 2 3; do
    s=$("$bin" scan "$work"); o=$("$bin" open "$work")
    echo "$s"; echo "$o"
    sm=$(field ms <<<"$s"); om=$(field ms <<<"$o")
    if [ -z "$best_scan" ] || [ "$sm" -lt "$best_scan" ]; then best_scan=$sm; fi
    if [ -z "$best_open" ] || [ "$om" -lt "$best_open" ]; then best_open=$om; fi
    scan_kb=$(field peak_kb <<<"$s"); open_kb=$(field peak_kb <<<"$o")
done
awk -v so="$best_scan" -v oo="$best_open" -v sk="$scan_kb" -v ok="$open_kb" -v fk="$file_kb" 'BEGIN {
    printf "scan_ms=%d open_ms=%d file_kb=%d  open/scan time=%.2f  open peak/file=%.2f  (open peak - scan peak)/file=%.2f\n",
        so, oo, fk, (so > 0 ? oo / so : 0), ok / fk, (ok - sk) / fk }'
