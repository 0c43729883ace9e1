#!/usr/bin/env bash
# prepare-sample.sh BUILD_DIR WORK_DIR
# Lays out a working folder WORK_DIR with bin/, Data/ and DB_MDB/ as the program expects
# ("../Data" and "../DB_MDB/ForExport.mdb" seen from bin/), filled from sample/. Each piece is made
# only when it is missing: what exists already (the user's data) is kept as it is.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$2
mkdir -p "$work/bin" "$work/Data" "$work/DB_MDB"

# The Jet file with the table "食品カロリ表". mkmdb writes under a temporary name and renames at the
# end, so an interrupted run leaves no half-written file behind.
mdb="$work/DB_MDB/ForExport.mdb"
if [ ! -e "$mdb" ]; then
    "$build/tools/mkmdb/mkmdb" "$mdb" "食品カロリ表=$top/sample/food-calories.csv"
fi

# --- ParaTest: the empty Paradox table in Data/ ------------------------------------------------
# Made from sample/ParaTest.sql by jetsql, run in the Data folder so that its default connection
# opens that folder. jetsql reports the row count of each statement; only its errors are shown.
if ! ls "$work/Data" 2>/dev/null | grep -qi '^paratest\.db$'; then
    if ! out=$(cd "$work/Data" && "$build/tools/jetsql/jetsql" "$(cat "$top/sample/ParaTest.sql")" 2>&1); then
        echo "prepare-sample: ParaTest could not be made in $work/Data: $out" >&2
        exit 1
    fi
fi
# --- end of ParaTest ---------------------------------------------------------------------------
