#!/usr/bin/env bash
# Runs bench_lock_cpu in the Wine session of a win64 build tree, with the CPU of that
# session's wineserver and Xvfb over the same idle time (both work for every pass of the lock).
#   bench/lock_cpu.sh [BUILD_DIR [seconds [latency runs]]]     (default build/win64, 30, 9)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/win64}" && pwd)
shift || true
state="$build/wine"
harness=tests/harness/wine-harness

# Stop the session only if this script started it.
started=
if [ ! -f "$state/env" ]; then
    "$harness" start "$state"
    started=1
    trap '"$harness" stop "$state"' EXIT INT TERM
fi
# shellcheck disable=SC1091
. "$state/env"

# The session's wineserver: the one whose environment names this prefix.
wineserver=
for proc in /proc/[0-9]*; do
    case "$(readlink "$proc/exe" 2>/dev/null)" in
    */wineserver*)
        if tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qx "WINEPREFIX=$state/prefix"; then
            wineserver=${proc#/proc/}
        fi
        ;;
    esac
done

stats=()
[ -n "$wineserver" ] && stats+=(--stat wineserver "Z:\\proc\\$wineserver\\stat")
[ -n "${XVFB_PID:-}" ] && stats+=(--stat Xvfb "Z:\\proc\\$XVFB_PID\\stat")
"$harness" run "$state" "$build/bench/bench_lock_cpu.exe" "$@" "${stats[@]}"
[ -z "$started" ] || echo "(session started and stopped by this script)"
