#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs them.
#   scripts/fuzz.sh smoke         a short fixed number of runs per target on its seed corpus (part of ./test)
#   scripts/fuzz.sh long [SECS]   every target for SECS seconds (default 600), corpus kept in build-fuzz/corpus
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-smoke}
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f "$top/build-fuzz/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" "${gen[@]}" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJ2P_FUZZ=ON >/dev/null
fi
cmake --build "$top/build-fuzz" --parallel "$(nproc)"
case "$mode" in
smoke) ctest --test-dir "$top/build-fuzz" --output-on-failure --parallel "$(nproc)" ;;
long)
    secs=${2:-600}
    for f in "$top"/build-fuzz/fuzz/*_fuzzer; do
        [ -x "$f" ] || continue
        name=$(basename "$f")
        mkdir -p "$top/build-fuzz/corpus/$name"
        seeds="$top/build-fuzz/fuzz/${name}_seeds"
        "$f" -max_total_time="$secs" "$top/build-fuzz/corpus/$name" "$seeds"
    done
    ;;
*) echo "usage: $0 smoke|long [SECS]" >&2; exit 2 ;;
esac
