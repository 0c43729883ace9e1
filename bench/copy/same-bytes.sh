#!/usr/bin/env bash
# same-bytes.sh BUILD_A BUILD_B [MDB_FOLDER]
# Copies with the jetsql of two builds and compares what each wrote, byte for byte: every table
# of every Jet file under MDB_FOLDER (default ../shared/testdata/mdb beside the repository) into
# a new Paradox table of matching columns, once without a key and once keyed on its first
# column; and the food tables of 10,000, 100,000 and 1,000,000 rows the copy benchmark makes,
# into ParaTest, on every processor and on one. A copy that fails must fail alike on both
# (the same exit status and message). Prints one line per difference and a summary; exit 1 on
# any difference. Not part of ./test: it needs two builds.
set -euo pipefail
a=$(cd "$1" && pwd)
b=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
mdbs=${3:-$top/../shared/testdata/mdb}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/same-bytes.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
compared=0 differ=0 failed=0

# Paradox column types for the Jet types mdb-schema names.
paradox_type() {
    case "$1" in
        "Long Integer") echo LONG ;;
        Integer | Byte) echo SHORT ;;
        Single | Double) echo DOUBLE ;;
        Currency) echo CURRENCY ;;
        DateTime) echo DATETIME ;;
        Boolean) echo BIT ;;
        Memo/Hyperlink*) echo MEMO ;;
        OLE*) echo LONGBINARY ;;
        "Replication ID"*) echo "BINARY(16)" ;;
        Numeric*) echo "DECIMAL(28,$(sed -E 's/.*\(([0-9]+)\).*/\1/' <<<"$1" | grep -E '^[0-9]+$' || echo 4))" ;;
        Text*)
            local n
            n=$(sed -E 's/.*\(([0-9]+)\).*/\1/' <<<"$1")
            n=$((n * 2 > 255 ? 255 : n * 2))
            echo "TEXT($n)"
            ;;
        *) echo "" ;;
    esac
}

# run NAME SETUP STATEMENT [taskset args…]: the statement in a fresh folder with each build,
# the folders compared.
run() {
    local name=$1 setup=$2 statement=$3
    shift 3
    local side out="$tmp/work"  # one folder for both, as messages name it
    for side in a b; do
        rm -rf "$out" && mkdir -p "$out" "$tmp/$side"
        local jetsql
        [ "$side" = a ] && jetsql="$a/tools/jetsql/jetsql" || jetsql="$b/tools/jetsql/jetsql"
        (cd "$out" && "$jetsql" "$setup" >/dev/null 2>&1) || true  # a table too wide is refused alike
        set +e
        (cd "$out" && "$@" "$jetsql" "$statement" >"$tmp/$side.out" 2>"$tmp/$side.err")
        echo "exit $?" >>"$tmp/$side.err"
        set -e
        rm -rf "${tmp:?}/$side/$name"
        mv "$out" "$tmp/$side/$name"
    done
    compared=$((compared + 1))
    grep -q "^exit 0$" "$tmp/a.err" || { failed=$((failed + 1)); [ -z "${SAME_BYTES_VERBOSE:-}" ] || echo "refused $name: $(head -c 200 "$tmp/a.err" | tr "\n" " ")"; }
    if ! cmp -s "$tmp/a.err" "$tmp/b.err" || ! cmp -s "$tmp/a.out" "$tmp/b.out"; then
        echo "DIFFER (messages) $name: $(head -c 300 "$tmp/a.err" | tr '\n' ' ') | $(head -c 300 "$tmp/b.err" | tr '\n' ' ')"
        differ=$((differ + 1))
        return
    fi
    local f
    for f in "$tmp/a/$name"/*; do
        [ -e "$f" ] || continue
        if ! cmp -s "$f" "$tmp/b/$name/$(basename "$f")"; then
            echo "DIFFER (bytes) $name: $(basename "$f")"
            differ=$((differ + 1))
            return
        fi
    done
    [ "$(ls "$tmp/a/$name" | wc -l)" = "$(ls "$tmp/b/$name" | wc -l)" ] || {
        echo "DIFFER (files) $name"
        differ=$((differ + 1))
    }
}

n=0
while IFS= read -r -d '' mdb; do
    while IFS= read -r table; do
        [ -n "$table" ] || continue
        cols=() types=() names=()
        while IFS='|' read -r col type; do
            col=${col#[}
            col=${col%]}
            type=${type%%, }
            type=${type% NOT NULL}
            type=${type%,}
            pt=$(paradox_type "$type")
            [ -n "$pt" ] || continue
            cols+=("[$col]")
            types+=("$pt")
        done < <(mdb-schema -T "$table" "$mdb" 2>/dev/null | grep -E $'^\t+\\[' |
            awk -F'\t+' '{ print $2 "|" $3 }')
        [ "${#cols[@]}" -gt 0 ] || continue
        defs="" list=""
        for k in "${!cols[@]}"; do
            defs+="${defs:+, }c$((k + 1)) ${types[$k]}"
            list+="${list:+, }c$((k + 1))"
        done
        n=$((n + 1))
        select="INSERT INTO T ($list) SELECT $(IFS=,; echo "${cols[*]}" | sed 's/,/, /g') FROM [$table] IN \"$mdb\""
        run "t$n" "CREATE TABLE T ($defs)" "$select"
        case "${types[0]}" in
            LONG | SHORT | TEXT*)
                run "t$n-keyed" "CREATE TABLE T ($defs, CONSTRAINT PrimaryKey PRIMARY KEY (c1))" \
                    "$select"
                ;;
        esac
    done < <(mdb-tables -1 "$mdb" 2>/dev/null)
done < <(find "$mdbs" -name '*.mdb' -print0 | sort -z)

for rows in 10000 100000 1000000; do
    foods=$("$top/bench/fixtures/make-foods.sh" "$b" "$rows")
    insert=$(printf 'INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) \r\nSELECT 番号, 食品群, 食品名, キロカロリ \r\nFROM 食品カロリ表 IN "%s"\r\n' "$foods")
    run "foods-$rows" "$(cat "$top/sample/ParaTest.sql")" "$insert"
    run "foods-$rows-one-processor" "$(cat "$top/sample/ParaTest.sql")" "$insert" taskset -c 0
done
echo "compared $compared copies ($failed of them refused alike on both), $differ differ"
[ "$differ" = 0 ]
