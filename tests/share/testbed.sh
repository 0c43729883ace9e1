#!/usr/bin/env bash
# A file server and two PCs on this machine, for the tests and benchmarks of shared folders:
# smbd serving one folder, and two smbnetfs mounts of that share (two SMB clients over FUSE, as
# two PCs see one server). Then COMMAND runs with
#   SHARE_A, SHARE_B   the shared folder through the first and the second mount
#   SHARE_SERVER       the same folder on the server's disk
#   SHARE_OTHER_HOST   a command prefix that runs a command under another host name
# and everything is torn down when it ends, however it ends.
#   testbed.sh [COMMAND ARGS...]     (no command: prints the paths and starts a shell there)
# Exits with COMMAND's status, or 77 after a "skipped: ..." line when this machine cannot run
# the bed (no root, no FUSE, smbd or smbnetfs missing).
#
# smbnetfs cannot be told a port (its SMB library always dials 445), so the bed runs in
# namespaces of its own (unshare): a network one, whose 127.0.0.1:445 belongs to this run alone
# and from which nothing leaves the machine; a mount one, holding the two mounts; a PID one, so
# that when COMMAND ends or this script is killed the kernel ends every process of the bed and
# drops the mounts with the namespace. COMMAND runs inside and sees the mounts; other processes
# of the machine do not. SHARE_BED_LIMIT (seconds, default 1800) bounds COMMAND.
#
# The share is set up as the README's "Shared folders" asks (client caching off, files made
# group-writable); SHARE_SMB_OPTIONS adds lines to its section of smb.conf, later lines winning
# ("create mask = 0744;oplocks = yes", ';' between lines). SHARE_FUSE_OPTIONS adds mount options
# to both clients ("attr_timeout=0" takes away their one-second cache of file sizes).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

skip() {
    echo "skipped: $*"
    exit 77
}

if [ "${1:-}" != --inside ]; then
    [ "$(id -u)" = 0 ] || skip "the share test bed needs root (network and mount namespaces, port 445)"
    [ -c /dev/fuse ] || skip "no /dev/fuse: FUSE is not available here"
    for tool in smbd smbnetfs unshare ip fusermount3 timeout; do
        command -v "$tool" >/dev/null || skip "$tool is missing (scripts/packages.txt: samba, smbnetfs, fuse3, iproute2)"
    done
    grep -qw fuse /proc/filesystems || skip "the kernel has no FUSE"
    bed=$(mktemp -d "${TMPDIR:-/tmp}/share-bed.XXXXXX")
    # The bed watches a pipe only this shell writes: when this shell ends, killed or not, the
    # bed ends too. Nothing of the bed outlives unshare (the PID namespace goes with its first
    # process, the mounts with the mount namespace), so the folder can go when it returns.
    mkfifo "$bed/alive"
    exec 9<>"$bed/alive"
    unshare --net --mount --pid --fork --kill-child --mount-proc \
        bash "$here/testbed.sh" --inside "$bed" "$@" 9>&- &
    bed_pid=$!
    trap 'exec 9>&-; wait "$bed_pid" 2>/dev/null || true; rm -rf "$bed"' EXIT
    trap 'exit 143' TERM INT HUP
    rc=0
    wait "$bed_pid" || rc=$?
    exit "$rc"
fi

# ---- inside the namespaces: this shell is the first process of the PID namespace.
shift
bed=$1
shift
limit=${SHARE_BED_LIMIT:-1800}
mount --make-rprivate /
ip link set lo up
# When the shell that started the bed is gone, every other process of the bed is killed; this
# shell then finds its command ended and tears down.
exec 8<"$bed/alive"
(
    cat <&8 >/dev/null
    kill -9 -1
) &
watcher_pid=$!
exec 8<&-

server=$bed/server
mkdir -p "$server"/{lock,state,cache,pid,private,log,ncalrpc,share}
chmod 0777 "$server/share"
{
    cat <<EOF
[global]
    smb ports = 445
    interfaces = 127.0.0.1
    bind interfaces only = yes
    disable netbios = yes
    server role = standalone server
    map to guest = Bad User
    server min protocol = SMB2
    smb2 leases = no
    load printers = no
    printcap name = /dev/null
    disable spoolss = yes
    lock directory = $server/lock
    state directory = $server/state
    cache directory = $server/cache
    pid directory = $server/pid
    private dir = $server/private
    ncalrpc dir = $server/ncalrpc
    log file = $server/log/smbd.log
    max log size = 1000
[data]
    path = $server/share
    read only = no
    guest ok = yes
    force user = root
    oplocks = no
    level2 oplocks = no
    create mask = 0664
    directory mask = 2775
EOF
    if [ -n "${SHARE_SMB_OPTIONS:-}" ]; then
        tr ';' '\n' <<<"$SHARE_SMB_OPTIONS" | sed 's/^ */    /'
    fi
} >"$server/smb.conf"

fail() {
    echo "share test bed: $*" >&2
    for log in "$server"/log/*; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}
timeout "$limit" smbd --foreground --no-process-group -s "$server/smb.conf" >"$server/log/stdout" 2>&1 &
smbd_pid=$!
listening() { (exec 3<>/dev/tcp/127.0.0.1/445) 2>/dev/null; }
for _ in $(seq 100); do
    listening && break
    kill -0 "$smbd_pid" 2>/dev/null || fail "smbd did not start"
    sleep 0.1
done
listening || fail "smbd does not listen on 127.0.0.1:445"

# One SMB client a PC, each with its own configuration folder (smbnetfs wants its files 0600).
# smbnetfs may hang before it mounts (seen with some of its options): each try is bounded, and
# a hung one is killed and tried again.
declare -A client_pid
mount_pc() {  # mount_pc NAME: the share through NAME's own mount, in $bed/NAME/mnt
    local pc=$bed/$1
    mkdir -p "$pc/home/.smb" "$pc/mnt" "$pc"/{lock,state,cache,private}
    cat >"$pc/home/.smb/smb.conf" <<EOF
[global]
    client min protocol = SMB2
    disable netbios = yes
    lock directory = $pc/lock
    state directory = $pc/state
    cache directory = $pc/cache
    private dir = $pc/private
EOF
    cat >"$pc/home/.smb/smbnetfs.conf" <<EOF
smb_query_browsers false
show_hidden_hosts true
auth "guest" ""
host 127.0.0.1 visible=true
EOF
    chmod 0600 "$pc/home/.smb/"*
    local try
    for try in 1 2 3; do
        HOME=$pc/home smbnetfs "$pc/mnt" -f \
            -o "config=$pc/home/.smb/smbnetfs.conf,use_libsecret=false,log_file=$pc/smbnetfs.log${SHARE_FUSE_OPTIONS:+,$SHARE_FUSE_OPTIONS}" \
            >"$pc/smbnetfs.out" 2>&1 &
        client_pid[$1]=$!
        for _ in $(seq 100); do
            if ls "$pc/mnt/127.0.0.1/data" >/dev/null 2>&1; then
                return 0
            fi
            kill -0 "${client_pid[$1]}" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "${client_pid[$1]}" 2>/dev/null || true
        wait "${client_pid[$1]}" 2>/dev/null || true
        umount -l "$pc/mnt" 2>/dev/null || true
    done
    fail "the share does not come up through smbnetfs in $pc/mnt ($(cat "$pc/smbnetfs.out"))"
}
mount_pc pcA
mount_pc pcB

export SHARE_A=$bed/pcA/mnt/127.0.0.1/data
export SHARE_B=$bed/pcB/mnt/127.0.0.1/data
export SHARE_SERVER=$server/share
# Both mounts are on this machine, so a process through either has this machine's host name. For
# a second PC that is another host too, SHARE_OTHER_HOST runs a command under the host name
# "other-pc" (a UTS namespace of its own; the same process, so a kill reaches the command).
export SHARE_OTHER_HOST=$bed/other-host
cat >"$SHARE_OTHER_HOST" <<'EOF'
#!/usr/bin/env bash
exec unshare --uts bash -c 'hostname other-pc && exec "$@"' bash "$@"
EOF
chmod +x "$SHARE_OTHER_HOST"
echo "share test bed: SHARE_A=$SHARE_A SHARE_B=$SHARE_B SHARE_SERVER=$SHARE_SERVER"

rc=0
if [ $# = 0 ]; then
    (cd "$SHARE_A" && timeout "$limit" "${SHELL:-bash}") || rc=$?
else
    timeout "$limit" "$@" || rc=$?
fi

# An orderly end (the namespaces would end all of it anyway): the mounts first, so that nothing
# still writes through them, then the clients and the server.
for pc in pcA pcB; do
    fusermount3 -u "$bed/$pc/mnt" 2>/dev/null || umount -l "$bed/$pc/mnt" 2>/dev/null || true
done
kill "${client_pid[@]}" "$smbd_pid" "$watcher_pid" 2>/dev/null || true
wait "${client_pid[@]}" "$smbd_pid" "$watcher_pid" 2>/dev/null || true
exit "$rc"
