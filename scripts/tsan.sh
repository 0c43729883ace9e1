#!/usr/bin/env bash
# Builds the tests of the code that runs on several threads (the in-memory Env, the sync behind
# a long append, the threaded copy, the scan in pieces, the read-ahead of the client cursor) with
# the thread sanitizer into build-tsan/ and runs them; any data race fails the run. The debug
# assertions stay on (no NDEBUG), so that the same runs check the code's invariants. Part of
# ./test. Prints one summary line when all pass; the output of the build, or of each program that
# failed, in full when not.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f "$top/build-tsan/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$top/build-tsan" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
fi
tests=(base/base_mem_env_test base/base_sync_ahead_test jet/statements/jet_session_test jet/statements/jet_copy_faults_test
       jet/statements/jet_copy_strategies_test jet/statements/jet_shaped_values_test
       jet/statements/jet_copy_runner_test jet/mdb/jet_mdb_pieces_test db/db_store_test)
targets=(mkmdb)
for t in "${tests[@]}"; do targets+=("$(basename "$t")"); done
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
if ! cmake --build "$top/build-tsan" --parallel "$(nproc)" --target "${targets[@]}" >"$logs/build.log" 2>&1; then
    cat "$logs/build.log"
    echo "thread sanitizer: the build failed"
    exit 1
fi
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"
passed=0
cases=0
failed=()
for t in "${tests[@]}"; do
    log="$logs/$(basename "$t").log"
    if "$top/build-tsan/$t" --gtest_brief=1 >"$log" 2>&1; then
        passed=$((passed + 1))
        n=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$log")
        cases=$((cases + ${n:-0}))
    else
        echo "== $t (thread sanitizer)"
        cat "$log"
        failed+=("$t")
    fi
done
summary="$passed of ${#tests[@]} test programs passed, $cases tests"
[ ${#failed[@]} -gt 0 ] && summary+="; failed: ${failed[*]}"
echo "thread sanitizer: $summary"
[ ${#failed[@]} -eq 0 ]
