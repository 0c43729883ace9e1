#!/usr/bin/env bash
# The Debian package of scripts/package.sh: lintian finds no error and no warning in it; it holds
# the program, the launcher, the two tools, stripped, the desktop entry, the icons, the manual
# pages, the metainfo and its copyright and changelog, and depends on the shared libraries the
# binaries use and the toolkit's platform plugins. Installed into a throw-away root with dpkg,
# its desktop entry starts the program; purged, it leaves nothing there.
#   package_test.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
. "$here/../app/testing/program_started.sh"

deb=$("$here/package.sh" --no-build -o "$work" "$build")
[ -f "$deb" ] || { echo "FAIL: no package made"; exit 1; }

tags=$(lintian --pedantic "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -n "$tags" ] && echo "$tags"
grep -qE '^[EW]: ' <<<"$tags" && fail "lintian reports errors or warnings"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
for path in /usr/bin/jet2paradox /usr/bin/jet2paradox-start /usr/bin/jetsql /usr/bin/mkmdb \
    /usr/share/applications/jet2paradox.desktop /usr/share/metainfo/jet2paradox.metainfo.xml \
    /usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,256x256}/apps/jet2paradox.png \
    /usr/share/man/man1/{jet2paradox,jet2paradox-start,jetsql,mkmdb}.1.gz \
    /usr/share/doc/jet2paradox/copyright /usr/share/doc/jet2paradox/changelog.gz; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
names=$(sed 's/, /\n/g' <<<"$depends" | awk '{print $1}')
for dep in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6 qt6-qpa-plugins; do
    grep -qxF "$dep" <<<"$names" || fail "Depends lacks $dep: $depends"
done

# Installed into an empty root (its dependencies come from this machine).
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 ||
    fail "dpkg -i: $(cat "$work/dpkg.log")"
for tool in jetsql mkmdb; do
    out=$("$root/usr/bin/$tool" --version 2>&1) || fail "$tool --version: $out"
    if readelf -S --wide "$root/usr/bin/$tool" | grep -q '\.symtab'; then fail "$tool is not stripped"; fi
done
# The desktop entry's command, found on the PATH, starts the installed program in the working folder.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/jet2paradox.desktop")
mkdir "$work/home"
(cd / && exec env HOME="$work/home" PATH="$root/usr/bin:$PATH" QT_QPA_PLATFORM=offscreen $exec_line) \
    >"$work/start.log" 2>&1 &
pid=$!
program_started "$pid" "$root/usr/bin/jet2paradox" "$work/home" \
    "the desktop entry ($exec_line)" "$work/start.log"
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

# Purged, nothing of it is left but dpkg's own records.
dpkg --root="$root" --force-not-root --log=/dev/null --purge jet2paradox >"$work/dpkg.log" 2>&1 ||
    fail "dpkg --purge: $(cat "$work/dpkg.log")"
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' \
    -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*')
[ -z "$left" ] || fail "left after the purge: $left"
[ $status = 0 ] && echo "the package passes lintian, installs, starts and purges cleanly"
exit $status
