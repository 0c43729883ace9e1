#!/usr/bin/env bash
# Checks that every #include of the project goes one way down the layers, that a module reaches
# another only through its contract (the headers at its top level, never those under its
# internal/), and that Qt stays where it belongs: none in the foundation, the provider contract,
# the Jet provider or the tools, and no Qt Widgets below forms/. Prints each offending line and
# exits 1; exits 0 when the tree is clean.
#   scripts/check-layers.sh [TREE]   (default: the repository this script is in)
set -euo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top"

# What the files of each folder may include, besides the standard library and system headers.
# The longest matching folder wins.
allowed() {
    case "$1" in
    base/*) echo "base/" ;;
    provider/*) echo "provider/ base/" ;;
    jet/statements/*) echo "jet/ provider/ base/" ;;
    jet/mdb/* | jet/paradox/* | jet/sql/*) echo "$(echo "$1" | cut -d/ -f1-2)/ base/" ;;
    db/*) echo "db/ provider/ base/" ;;
    forms/*) echo "forms/ db/ provider/ base/" ;;
    # The program start is where the parts meet: it alone installs the Jet provider.
    app/main.cpp) echo "app/ forms/ db/ provider/ base/ jet/statements/JetProvider.h" ;;
    app/*) echo "app/ forms/ db/ provider/ base/" ;;
    tools/jetsql/*) echo "tools/jetsql/ jet/statements/ provider/ base/" ;;
    tools/mkmdb/*) echo "tools/mkmdb/ base/" ;;
    *) echo "*" ;;  # tests/, bench/: they put the layers together on purpose
    esac
}

# Tests may also use the shared fixtures, and the Jet file writer to make their inputs; the
# writer's tests read back with the reader, the command-line tool's tests reuse the session's and
# run the independent Jet reader.
test_extra() {
    case "$1" in
    tools/mkmdb/*) echo "tests/support/ jet/mdb/" ;;
    tools/jetsql/*) echo "tests/support/ tools/mkmdb/ jet/statements/tests/ jet/mdb/testing/" ;;
    *) echo "tests/support/ tools/mkmdb/" ;;
    esac
}

is_test() { [[ $1 == */tests/* || $1 == */testing/* || $1 == */fuzz/* || $1 == *_test.cpp ]]; }

widgets=""
qt_headers=$(find /usr/include -maxdepth 3 -type d -path '*qt6/QtWidgets' 2>/dev/null | head -n 1)
if [ -n "$qt_headers" ]; then
    widgets=$(ls "$qt_headers" | grep -E '^Q[A-Za-z]+$|^q[a-z]+\.h$' | tr '\n' ' ')
fi

status=0
report() {
    echo "$1: $2" >&2
    status=1
}

while IFS= read -r f; do
    ok=$(allowed "$f")
    if is_test "$f"; then ok="$ok $(test_extra "$f")"; fi
    while IFS= read -r line; do
        n=${line%%:*}
        text=${line#*:}
        if [[ $text =~ \#include\ \"([^\"]+)\" ]]; then
            inc=${BASH_REMATCH[1]}
            # A module's internal/ headers are its own: its code, tests and testing/ helpers
            # include them, nothing outside it does (not the end-to-end tests nor the benchmarks).
            if [[ $inc == */internal/* ]]; then
                owner=${inc%%/internal/*}/
                [[ $f == "$owner"* ]] ||
                    report "$f:$n" "includes \"$inc\", an internal header of ${owner%/}"
            fi
            [ "$ok" = "*" ] && continue
            # An include of the file's own folder by a relative name.
            [[ $inc != */* ]] && continue
            fine=0
            for p in $ok; do
                if [[ $p == */ && $inc == "$p"* ]] || [[ $inc == "$p" ]]; then
                    fine=1
                    break
                fi
            done
            [ $fine -eq 1 ] || report "$f:$n" "includes \"$inc\" against the layer order"
        elif [[ $text =~ \#include\ \<(Qt[A-Za-z]*/)?([Qq][A-Za-z.]+)\> ]]; then
            hdr=${BASH_REMATCH[2]}
            case "$f" in
            base/* | provider/* | jet/* | tools/*)
                [[ $hdr == Q* || ${BASH_REMATCH[1]} == Qt* ]] &&
                    report "$f:$n" "includes Qt's <$hdr> below the component layer"
                ;;
            db/*)
                if [[ " $widgets " == *" $hdr "* || ${BASH_REMATCH[1]} == QtWidgets/ ]]; then
                    report "$f:$n" "includes Qt Widgets' <$hdr> below forms/"
                fi
                ;;
            esac
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$f" || true)
done < <(git ls-files -co --exclude-standard -- '*.h' '*.cpp' 2>/dev/null ||
         find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||')

exit $status
