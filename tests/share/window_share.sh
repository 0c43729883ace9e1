#!/usr/bin/env bash
# An end-to-end test of the window run with its working folder on the share: the folder laid out
# as ./run lays it out, made through the first PC's mount, the program's window working from its
# bin/ there, on a private X server (the helpers of tests/e2e/). Run inside testbed.sh:
#   testbed.sh window_share.sh TEST_BINARY BUILD_DIR SOURCE_DIR ARTIFACT_DIR
set -euo pipefail
binary=$1
build=$(cd "$2" && pwd)
source_dir=$(cd "$3" && pwd)
artifacts=$4
: "${SHARE_A:?run inside tests/share/testbed.sh}" "${SHARE_B:?}"
for tool in Xvfb openbox xdotool xwininfo xprop; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$source_dir/tests/e2e/x11session.sh"
work=$SHARE_A/sample
"$source_dir/scripts/prepare-sample.sh" "$build" "$work" >/dev/null
[ -f "$work/Data/ParaTest.DB" ] || { echo "ParaTest was not made on the share"; exit 1; }
x11_start wm
QT_QPA_PLATFORM=xcb J2P_E2E_WORK="$work" J2P_E2E_OTHER_PC="$SHARE_B/sample" \
    J2P_E2E_ARTIFACTS="$artifacts" J2P_E2E_SOURCE="$source_dir/sample/food-calories.csv" "$binary"
