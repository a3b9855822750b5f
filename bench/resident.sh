#!/usr/bin/env bash
# Runs bench_resident in the Wine session of a win64 build tree, on a copy of the tree's
# vardex.exe with the default settings, and gives it the Linux view of that copy's memory:
# VmRSS and the private pages (Private_Clean + Private_Dirty of smaps_rollup) of the Wine
# process whose command line names it.
#   bench/resident.sh [BUILD_DIR [cycles]]     (default build/win64, 100)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/win64}" && pwd)
cycles=${2:-100}
state="$build/wine"
harness=tests/harness/wine-harness

# Stop the session only if this script started it.
started=
sync=$(mktemp -d)
# shellcheck disable=SC2317  # run by the trap
cleanup() {
    rm -rf "$sync"
    [ -z "$started" ] || "$harness" stop "$state"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
if [ ! -f "$state/env" ]; then
    "$harness" start "$state"
    started=1
fi

# The Wine process of this session (its environment names the prefix) whose command line
# holds the tag, the name of the directory the bench ran vardex.exe from.
wine_process() {
    local tag=$1 proc
    for proc in /proc/[0-9]*; do
        # Processes come and go while the directory is read.
        if { tr '\0' ' ' <"$proc/cmdline"; } 2>/dev/null | grep -qi "$tag.*vardex\.exe" &&
            { tr '\0' '\n' <"$proc/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$state/prefix"; then
            echo "${proc#/proc/}"
            return
        fi
    done
}

# "VmRSS kB, private kB" of one process.
linux_memory() {
    local pid=$1 rss private
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    private=$(awk '/^Private_(Clean|Dirty):/ { kb += $2 } END { print kb }' "/proc/$pid/smaps_rollup")
    echo "$rss $private"
}

# Answers each measuring point the bench announces while it runs.
answer() {
    local ready point tag pid
    while kill -0 "$bench" 2>/dev/null; do
        for ready in "$sync"/*.ready; do
            [ -e "$ready" ] || continue
            point=$(basename "$ready" .ready)
            [ -e "$sync/$point.linux" ] && continue
            tag=$(tr -d '\r\n' <"$ready")
            pid=$(wine_process "$tag")
            if [ -n "$pid" ]; then
                echo "vardex.exe is Linux process $pid ($point)" >&2
                linux_memory "$pid" >"$sync/$point.tmp"
            else
                printf 'no Wine process runs %s\\vardex.exe\n' "$tag" >&2
                echo "-1024 -1024" >"$sync/$point.tmp"
            fi
            mv "$sync/$point.tmp" "$sync/$point.linux"
        done
        sleep 0.1
    done
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
"$harness" run "$state" "$build/bench/bench_resident.exe" "$build/app/vardex.exe" "$cycles" \
    --settings "$PWD/assets/Vardex.dat" --linux "$sync" &
bench=$!
answer
status=0
wait "$bench" || status=$?
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
[ -z "$started" ] || echo "(session started and stopped by this script)"
exit "$status"
