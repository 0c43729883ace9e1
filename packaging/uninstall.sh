#!/usr/bin/env bash
# Removes what `cmake --install BUILD_DIR` put in place: every file its lists name (one list for
# a whole install, one for an install of the component "program"), then each folder the install
# made that is empty now (noted by the install, packaging/RecordNewFolders.cmake). A folder that
# was there before the install stays, and so does one that holds files of something else.
#   packaging/uninstall.sh [BUILD_DIR]      (default: build/ of this repository)
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
record="$build/install_folders.txt"
found=0
for manifest in "$build/install_manifest.txt" "$build/install_manifest_program.txt"; do
    [ -f "$manifest" ] || continue
    found=1
    xargs -r -d '\n' rm -f -- <"$manifest"
    rm -f -- "$manifest"
done
if [ $found = 0 ]; then
    echo "uninstall.sh: no install to remove: $build holds no install_manifest*.txt" >&2
    exit 1
fi
if [ -f "$record" ]; then
    # Deepest first: a folder's name sorts after its parent's.
    sort -r -- "$record" | while IFS= read -r dir; do
        [ -n "$dir" ] && rmdir -- "$dir" 2>/dev/null || true
    done
    rm -f -- "$record"
fi
