#!/bin/sh
# Small file systems for the fault tests: DIR/full (64 KiB of tmpfs, which the test fills)
# and DIR/readonly (a copy of SETTINGS, then remounted read-only).
#   fault_mounts.sh start DIR SETTINGS | fault_mounts.sh stop DIR
# Mounting needs root with CAP_SYS_ADMIN; where it is refused the tests that need the
# mounts skip, so this never fails the run.
set -u

unmount_all() {
    for name in full readonly; do
        if mountpoint -q "$1/$name" 2>/dev/null; then
            umount "$1/$name" || umount -l "$1/$name"
        fi
    done
}

case "${1:-}" in
start)
    unmount_all "$2"
    mkdir -p "$2/full" "$2/readonly"
    if mount -t tmpfs -o size=64k,mode=0777 tmpfs "$2/full" 2>/dev/null &&
        mount -t tmpfs -o size=64k,mode=0777 tmpfs "$2/readonly" 2>/dev/null &&
        cp "$3" "$2/readonly/Vardex.dat" &&
        mount -o remount,ro "$2/readonly"; then
        echo "mounted $2/full and $2/readonly"
    else
        unmount_all "$2"
        echo "cannot mount here: the full and read-only file system cases skip"
    fi
    ;;
stop)
    unmount_all "$2"
    ;;
*)
    echo "usage: $0 start DIR SETTINGS | stop DIR" >&2
    exit 2
    ;;
esac
exit 0
