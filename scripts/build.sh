#!/usr/bin/env bash
# Configures (once) and builds the project into build/.
#   scripts/build.sh            everything: the program, its tools, the tests and the benchmarks
#   scripts/build.sh TARGET...  only those targets and what they need ("program": the program
#                               and its two tools, as ./run builds them)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f "$top/build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$top/build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$top/build" --parallel "$(nproc)" "${targets[@]}"
