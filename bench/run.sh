#!/usr/bin/env bash
# Runs every benchmark (each bench/*/run.sh) against the build in build/; figures go to stdout.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
for s in "$top"/bench/*/run.sh; do
    [ -f "$s" ] || continue
    echo "== $(basename "$(dirname "$s")")"
    bash "$s" "$top/build"
done
