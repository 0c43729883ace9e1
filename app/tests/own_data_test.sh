#!/usr/bin/env bash
# The commands of the README's "Using your own data", run as they stand: in a fresh home, with the
# tools of the build tree on the PATH, they make the working folder, an empty ParaTest and a Jet
# file from CSV, and the two statements of 実行 then copy every row. A README that drifts from
# what the tools accept fails here.
#   own_data_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home PATH="$build/tools/jetsql:$build/tools/mkmdb:$PATH"
fail() {
    echo "FAIL: $*"
    exit 1
}

# The shell blocks after the README's marker line, in order, each as one script.
blocks=$(awk '
    /own_data_test\.sh runs the commands/ { on = 1; next }
    on && /^```sh$/ { n++; inside = 1; print "#--- block " n; next }
    inside && /^```$/ { inside = 0; if (n == 3) exit; next }
    inside { print }' "$src/README.md")
[ "$(grep -c '^#--- block' <<<"$blocks")" = 3 ] || fail "the README's three command blocks are not found"
block() { awk -v n="$1" '/^#--- block / { on = ($3 == n); next } on' <<<"$blocks"; }

# 1: the folders and the empty ParaTest.
(cd "$home" && bash -euo pipefail -c "$(block 1)") >"$home/out1" 2>&1 || fail "block 1: $(cat "$home/out1")"
data="$home/jet2paradox/Data"
[ -f "$data/ParaTest.DB" ] && [ -f "$data/ParaTest.PX" ] || fail "no keyed ParaTest in $data"
# jetsql writes CSV with CR LF and texts in quotes; the sample's texts hold neither.
plain() { tr -d '"\r'; }
header=$(cd "$data" && jetsql "SELECT * FROM ParaTest" | plain)
[ "$header" = "番号,食品群,食品名,キロカロリ" ] || fail "ParaTest has the columns: $header"
# The same table as ./run makes.
grep -qF "$(cat "$src/sample/ParaTest.sql")" "$src/README.md" || fail "the README's CREATE TABLE is not sample/ParaTest.sql"

# 2: the Jet file from a CSV called foods.csv in the current folder.
mkdir -p "$home/jet2paradox/bin"
cp "$src/sample/food-calories.csv" "$home/foods.csv"
(cd "$home" && bash -euo pipefail -c "$(block 2)") >"$home/out2" 2>&1 || fail "block 2: $(cat "$home/out2")"
[ -f "$home/jet2paradox/DB_MDB/ForExport.mdb" ] || fail "no ForExport.mdb"

# 3: the statements of 実行, twice: every row of the CSV once, as the CSV has them.
for run in 1 2; do
    (cd "$home" && bash -euo pipefail -c "$(block 3)") >"$home/out3" 2>"$home/err3" ||
        fail "block 3, run $run: $(cat "$home/err3")"
done
plain <"$home/out3" | tail -n +2 >"$home/copied.csv"
plain <"$src/sample/food-calories.csv" | tail -n +2 | cmp -s - "$home/copied.csv" ||
    fail "ParaTest's rows differ from the CSV's: $(head -3 "$home/copied.csv")"
echo "the README's commands work as written"
