#!/usr/bin/env bash
# Builds the Debian package of the program into BUILD_DIR/packages/: the install of the component
# "program" (the program, its launcher, the two tools, the desktop entry, the icon, the manual
# pages, the AppStream metainfo; binaries stripped) under /usr, with the package's copyright and
# changelog, its dependencies taken from the shared libraries the binaries use. Prints the path
# of the package.
#   scripts/package.sh [--no-build] [-o OUT_DIR] [BUILD_DIR]
#     --no-build  use the binaries as they are (default: build the target "program" first)
#     -o OUT_DIR  where the package goes (default: BUILD_DIR/packages)
#     BUILD_DIR   the build tree (default: build/ of this repository)
# Install it with: sudo apt install ./build/packages/jet2paradox_VERSION_ARCH.deb
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_first=1
out=""
while [ $# -gt 0 ]; do
    case $1 in
    --no-build) build_first=0 ;;
    -o) out=$2; shift ;;
    -*) echo "package.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
    shift
done
build=${1:-$top/build}
if [ $build_first = 1 ]; then
    if [ "$build" = "$top/build" ]; then
        "$top/scripts/build.sh" program >/dev/null
    else
        cmake --build "$build" --target program >/dev/null
    fi
fi
build=$(cd "$build" && pwd)
out=${out:-$build/packages}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The package's version is the project's; the changelog must say so.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
logged=$(dpkg-parsechangelog -l "$top/packaging/debian/changelog" -S Version)
if [ "$version" != "$logged" ]; then
    echo "package.sh: the project's version is $version, packaging/debian/changelog's $logged" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The tools of the package look for debian/ in the current folder, and the files in
# debian/PACKAGE/.
root="$work/debian/jet2paradox"
mkdir -p "$root"
cp "$top/packaging/debian/control" "$top/packaging/debian/changelog" "$work/debian/"

DESTDIR="$root" cmake --install "$build" --prefix /usr --component program >/dev/null
# Its list of files names the staged copies, which go with the staging folder.
rm -f "$build/install_manifest_program.txt"
doc="$root/usr/share/doc/jet2paradox"
mkdir -p "$doc"
cp "$top/packaging/debian/copyright" "$doc/"
gzip -9n -c "$top/packaging/debian/changelog" >"$doc/changelog.gz"
man="$root/usr/share/man/man1"
gzip -9n "$man"/*.1
# The launcher's page is the program's.
ln -sf jet2paradox.1.gz "$man/jet2paradox-start.1.gz"
# The modes the package is built with, whatever the umask of the build.
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod go-w,a+r {} +

binaries=()
for f in "$root"/usr/bin/*; do
    if [ "$(head -c 4 "$f")" = $'\x7fELF' ]; then binaries+=("debian/jet2paradox/usr/bin/${f##*/}"); fi
done
# The install stripped the symbols; the notes of the tool chain go too.
(cd "$work" && strip --remove-section=.comment --remove-section=.note "${binaries[@]}")
# DEBIAN/ marks the package's root for the tools.
mkdir -p "$root/DEBIAN"
(cd "$work" && dpkg-shlibdeps -Tdebian/substvars "${binaries[@]}")
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z |
    xargs -0 md5sum >DEBIAN/md5sums)
(cd "$work" && dpkg-gencontrol -pjet2paradox -Tdebian/substvars -fdebian/files -P"$root")
deb="$out/jet2paradox_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"
# The files carry the time of the changelog's entry, so that a rebuild gives the same package.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$work/debian/changelog" -S Timestamp) \
    dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
