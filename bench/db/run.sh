#!/usr/bin/env bash
# Query Open of a 1,000,000-row Paradox table against a plain provider scan of it, and the
# memory it takes against the table file's size. $1: the build folder.
set -euo pipefail
build=${1:?build folder}
bin="$build/bench/db/db_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin" create "$work" "${ROWS:-1000000}"
file_kb=$(( $(stat -c %s "$work/Bench.DB") / 1024 ))
base=$("$bin" scan "$work")
base=$("$bin" scan "$work")   # the second run, with the file in the page cache
open=$("$bin" open "$work")
echo "$base"
echo "$open"
scan_ms=$(sed -E 's/.*ms=([0-9]+).*/\1/' <<<"$base")
open_ms=$(sed -E 's/.*ms=([0-9]+).*/\1/' <<<"$open")
scan_kb=$(sed -E 's/.*peak_kb=([0-9]+).*/\1/' <<<"$base")
open_kb=$(sed -E 's/.*peak_kb=([0-9]+).*/\1/' <<<"$open")
awk -v so="$scan_ms" -v oo="$open_ms" -v sk="$scan_kb" -v ok="$open_kb" -v fk="$file_kb" 'BEGIN {
    printf "file_kb=%d  open/scan time=%.2f  (open peak - scan peak)/file=%.2f  open peak/file=%.2f\n",
        fk, (so > 0 ? oo / so : 0), (ok - sk) / fk, ok / fk }'
