#!/usr/bin/env bash
# Runs the end-to-end table-command test on a private X server with a window manager, in a
# sample working folder prepared the way ./run prepares it.
#   commands_e2e.sh TEST_BINARY BUILD_DIR SOURCE_DIR ARTIFACT_DIR
set -euo pipefail
binary=$1
build=$(cd "$2" && pwd)
source_dir=$(cd "$3" && pwd)
artifacts=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/x11session.sh"
x11_require Xvfb openbox xdotool xwininfo xprop
[ -x "$build/tools/mkmdb/mkmdb" ] && [ -x "$build/tools/jetsql/jetsql" ] ||
    { echo "skipped: mkmdb and jetsql are not built"; exit 77; }
work=$(mktemp -d)
trap 'x11_stop; rm -rf "$work"' EXIT
"$source_dir/scripts/prepare-sample.sh" "$build" "$work/sample" >/dev/null
[ -f "$work/sample/Data/ParaTest.DB" ] || { echo "ParaTest was not made"; exit 1; }
x11_start wm
QT_QPA_PLATFORM=xcb J2P_E2E_WORK="$work/sample" J2P_E2E_ARTIFACTS="$artifacts" J2P_E2E_BUILD="$build" \
    J2P_E2E_SOURCE="$source_dir/sample/food-calories.csv" "$binary"
