#!/usr/bin/env bash
# The install rules: `cmake --install` into an empty prefix puts the program in bin/, its icon in
# every size under share/icons/hicolor/, and a desktop entry that starts it with that icon.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
check() { [ -e "$prefix/$1" ] || { echo "missing: $1"; status=1; }; }
check bin/jet2paradox
[ -x "$prefix/bin/jet2paradox" ] || { echo "bin/jet2paradox is not executable"; status=1; }
for size in 16 24 32 48 256; do
    png="share/icons/hicolor/${size}x${size}/apps/jet2paradox.png"
    check "$png"
    if [ -e "$prefix/$png" ]; then
        # A PNG whose header gives the size of its folder, in 32-bit colour (RGBA, type 6).
        read -r w h type < <(od -An -tu1 -j16 -N10 "$prefix/$png" |
            awk '{print $3*256+$4, $7*256+$8, $10}')
        [ "$w $h $type" = "$size $size 6" ] || { echo "$png is ${w}x${h} colour type $type"; status=1; }
    fi
done
desktop="$prefix/share/applications/jet2paradox.desktop"
check share/applications/jet2paradox.desktop
if [ -e "$desktop" ]; then
    for line in 'Type=Application' 'Exec=jet2paradox' 'Icon=jet2paradox' 'Terminal=false'; do
        grep -qx "$line" "$desktop" || { echo "desktop entry lacks $line"; status=1; }
    done
fi
exit $status
