#!/usr/bin/env bash
# The layer check passes on a tree that keeps the order and fails on each kind of break.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check-layers.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

tree() {  # tree NAME FILE LINE: a small tree holding one file with one include
    rm -rf "$tmp/t" && mkdir -p "$tmp/t/$(dirname "$2")"
    printf '%s\n' "$3" >"$tmp/t/$2"
}
expect() {  # expect RC FILE LINE
    tree t "$2" "$3"
    local rc=0
    bash "$check" "$tmp/t" 2>/dev/null || rc=$?
    if [ "$rc" -ne "$1" ]; then
        echo "FAIL: $2 with '$3' gave $rc, expected $1" >&2
        exit 1
    fi
}

expect 0 db/TField.cpp '#include "provider/Provider.h"'
expect 0 jet/paradox/internal/Journal.cpp '#include "base/Env.h"'
expect 0 app/main.cpp '#include "jet/statements/JetProvider.h"'
expect 0 db/tests/TDataSet_test.cpp '#include "tests/support/ParadoxFolder.h"'
expect 0 db/TField.cpp '#include <QString>'
expect 1 db/TField.cpp '#include "jet/paradox/ParadoxTable.h"'
expect 1 db/tests/TDataSet_test.cpp '#include "jet/statements/JetProvider.h"'
expect 1 app/Unit1.cpp '#include "jet/statements/JetProvider.h"'
expect 1 jet/sql/Parser.cpp '#include "jet/paradox/ParadoxTable.h"'
expect 1 jet/paradox/internal/Journal.cpp '#include "db/TField.h"'
expect 1 base/Env.h '#include "provider/Provider.h"'
expect 1 provider/Provider.h '#include "jet/sql/Ast.h"'
expect 1 jet/mdb/internal/Catalog.cpp '#include <QString>'
# A module's internals are reached only from inside it, tests included.
expect 0 jet/mdb/tests/Layout_test.cpp '#include "jet/mdb/internal/TableDef.h"'
expect 0 jet/paradox/testing/IndexCheck.h '#include "jet/paradox/internal/TableHeader.h"'
expect 0 jet/statements/internal/InsertCommand.cpp '#include "jet/paradox/ParadoxTable.h"'
expect 1 jet/statements/internal/InsertCommand.cpp '#include "jet/paradox/internal/RecordCodec.h"'
expect 1 jet/statements/tests/CopyFaults_test.cpp '#include "jet/mdb/internal/TableCursor.h"'
expect 1 app/Unit1.cpp '#include "forms/internal/DBGridView.h"'
expect 1 bench/grid/GridBench.cpp '#include "forms/internal/DBGridModel.h"'
if [ -d /usr/include/x86_64-linux-gnu/qt6/QtWidgets ] || [ -d /usr/include/qt6/QtWidgets ]; then
    expect 1 db/TField.cpp '#include <QWidget>'
fi
echo "layer check: all cases as expected"
