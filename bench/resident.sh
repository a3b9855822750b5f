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

# shellcheck source=bench/session.sh
. bench/session.sh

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
