#!/usr/bin/env bash
# By hand, not part of ./test (a few minutes: it downloads a Debian 12 base system and what the
# package depends on): the package of scripts/package.sh on a fresh Debian 12. In a new minimal
# system (debootstrap, as root) `apt install ./PACKAGE.deb` brings everything it needs; its
# desktop entry then starts the program, whose window shows on an X server of this machine
# (Xvfb, a screenshot in OUT_DIR); `apt remove --purge` leaves no file of it.
#   sudo scripts/package_chroot_test.sh [PACKAGE.deb [OUT_DIR]]
#     (default: the package in build/packages/, screenshot in build/packages/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-$(ls "$top"/build/packages/jet2paradox_*.deb | tail -1)}
out=${2:-$(dirname "$deb")}
for tool in debootstrap Xvfb openbox xdotool import; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ "$(id -u)" = 0 ] || { echo "package_chroot_test.sh: run it as root (debootstrap, chroot)" >&2; exit 2; }
. "$top/tests/e2e/x11session.sh"
root=$(mktemp -d)
chmod 755 "$root"
mounts=()
cleanup() {
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[$i]}" 2>/dev/null || true; done
    x11_stop
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"; }

start=$SECONDS
debootstrap --variant=minbase bookworm "$root" >"$root.log" 2>&1 || {
    tail -20 "$root.log"; rm -f "$root.log"; exit 1
}
rm -f "$root.log"
echo "base system made in $((SECONDS - start)) s"
for m in proc sys dev; do
    mount --bind "/$m" "$root/$m"
    mounts+=("$root/$m")
done
cp "$deb" "$root/tmp/"
name=$(basename "$deb")
start=$SECONDS
in_root apt-get update -qq >/dev/null
in_root apt-get install -y -qq "./tmp/$name" >"$out/chroot-install.log" 2>&1 ||
    fail "apt install: $(tail -20 "$out/chroot-install.log")"
echo "apt install ./$name in $((SECONDS - start)) s ($(grep -c '^Setting up' "$out/chroot-install.log") packages set up)"
files=$(in_root dpkg -L jet2paradox)

# The desktop entry's command, on the X server of this machine.
x11_start wm
# x11_start sets its own trap; the mounts must go too.
trap cleanup EXIT
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
mounts+=("$root/tmp/.X11-unix")
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/jet2paradox.desktop")
mkdir -p "$root/home/user"
chroot "$root" env -i PATH=/usr/bin:/bin HOME=/home/user DISPLAY="$DISPLAY" LANG=C.UTF-8 \
    $exec_line >"$out/chroot-start.log" 2>&1 &
app_pid=$!
if find_window 'JET DB → Paradoxへエクスポート' >/dev/null; then
    sleep 0.5
    import -window root "$out/chroot-window.png"
    echo "the desktop entry opened the window (screenshot: $out/chroot-window.png)"
else
    fail "no window from the desktop entry: $(cat "$out/chroot-start.log")"
fi
kill -TERM "$app_pid" 2>/dev/null || true
wait_exit 10
[ "$rc" = 0 ] || fail "exit code after SIGTERM: $rc"
[ -d "$root/home/user/jet2paradox/Data" ] || fail "the launcher made no working folder"

in_root apt-get remove --purge -y -qq jet2paradox >/dev/null 2>&1 || fail "apt remove --purge failed"
left=""
while IFS= read -r path; do
    [ "$path" = /. ] && continue
    [ -e "$root$path" ] || [ -L "$root$path" ] || continue
    # A folder stays only when another package has it too.
    if [ -d "$root$path" ] && [ ! -L "$root$path" ] && in_root dpkg -S "$path" >/dev/null 2>&1; then
        continue
    fi
    left+=" $path"
done <<<"$files"
[ -z "$left" ] || fail "left after apt remove --purge:$left"
in_root dpkg -s jet2paradox >/dev/null 2>&1 && fail "dpkg still knows the package"
[ $status = 0 ] && echo "installs, starts from its desktop entry and purges cleanly on a fresh Debian 12"
exit $status
