#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (and the address and undefined-behaviour sanitizers)
# into build-fuzz/ and runs them. The build keeps the debug assertions (no NDEBUG), so that an
# input breaking one of the code's invariants is found as a crash.
#   scripts/fuzz.sh smoke           a short fixed number of runs per target on its seed corpus (part of ./test)
#   scripts/fuzz.sh long [INPUTS]   every target in turn until it has run INPUTS inputs (default 10,000,000),
#                                   spread over FUZZ_JOBS processes (default 4) that share the corpus kept in
#                                   build-fuzz/corpus; prints the inputs, seconds and inputs per second of each.
#                                   Logs and anything found go to build-fuzz/logs/TARGET/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-smoke}
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f "$top/build-fuzz/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" "${gen[@]}" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DJ2P_FUZZ=ON >/dev/null
fi
cmake --build "$top/build-fuzz" --parallel "$(nproc)"
case "$mode" in
smoke) ctest --test-dir "$top/build-fuzz" --output-on-failure --parallel "$(nproc)" ;;
long)
    inputs=${2:-10000000}
    jobs=${FUZZ_JOBS:-4}
    per_job=$(((inputs + jobs - 1) / jobs))
    status=0
    printf '%-24s %12s %9s %10s\n' target inputs seconds inputs/s
    for f in "$top"/build-fuzz/fuzz/*_fuzzer; do
        [ -x "$f" ] || continue
        name=$(basename "$f")
        corpus="$top/build-fuzz/corpus/$name"
        seeds="$top/build-fuzz/fuzz/${name}_seeds"
        logs="$top/build-fuzz/logs/$name"
        rm -rf "$logs"
        mkdir -p "$corpus" "$logs"
        start=$(date +%s.%N)
        pids=()
        for j in $(seq "$jobs"); do
            "$f" -runs="$per_job" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
                -artifact_prefix="$logs/" "$corpus" "$seeds" >"$logs/job$j.log" 2>&1 &
            pids+=($!)
        done
        failed=0
        for p in "${pids[@]}"; do wait "$p" || failed=1; done
        end=$(date +%s.%N)
        done_inputs=$(awk '/stat::number_of_executed_units/ {s += $2} END {print s + 0}' "$logs"/job*.log)
        awk -v n="$name" -v i="$done_inputs" -v a="$start" -v b="$end" \
            'BEGIN {t = b - a; printf "%-24s %12d %9.0f %10.0f\n", n, i, t, i / t}'
        if [ "$failed" -ne 0 ]; then
            echo "$name: a job stopped on a finding; see $logs" >&2
            status=1
        fi
    done
    exit $status
    ;;
*) echo "usage: $0 smoke|long [INPUTS]" >&2; exit 2 ;;
esac
