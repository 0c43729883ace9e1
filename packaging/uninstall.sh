#!/usr/bin/env bash
# Removes what `cmake --install BUILD_DIR` put in place: every file its list names, then each
# folder the install made that is empty now (noted by the install, packaging/RecordNewFolders.cmake).
# A folder that was there before the install stays, and so does one that holds files of something
# else. With COMPONENT, what `cmake --install BUILD_DIR --component COMPONENT` put in place.
#   packaging/uninstall.sh [BUILD_DIR [COMPONENT]]     (default: build/ of this repository)
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
suffix=${2:+_$2}
manifest="$build/install_manifest$suffix.txt"
record="$build/install_folders$suffix.txt"
if [ ! -f "$manifest" ]; then
    echo "uninstall.sh: no install to remove: $manifest is missing" >&2
    exit 1
fi
xargs -r -d '\n' rm -f -- <"$manifest"
if [ -f "$record" ]; then
    # Deepest first: a folder's name sorts after its parent's.
    LC_ALL=C sort -r -- "$record" | while IFS= read -r dir; do
        if [ -n "$dir" ]; then rmdir -- "$dir" 2>/dev/null || true; fi
    done
    rm -f -- "$record"
fi
rm -f -- "$manifest"
