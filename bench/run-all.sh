#!/usr/bin/env bash
# Every benchmark in one go, on the one Xvfb screen of a win64 build tree's harness session,
# written up with the machine and the date as docs/benchmarks.md.
#   bench/run-all.sh [BUILD_DIR]          (default build/win64; configured with the win64 preset if new)
# BENCH_SECONDS (60): idle time of each CPU reading; BENCH_CYCLES (100): lock/unlock cycles;
# BENCH_REPORT (docs/benchmarks.md): where the report goes.
# It builds what it runs: the Windows programs in BUILD_DIR (and the setup program where NSIS
# is there), bench_settings_load natively, in Release and without sanitizers, in
# BUILD_DIR/native-release. CPU time is the processes' own accounting, utime + stime of
# /proc/PID/stat, read at the start and end of each idle time, for every process of the Wine
# session (wineserver and Wine's own services included) and Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${BENCH_SECONDS:-60}
cycles=${BENCH_CYCLES:-100}
report=${BENCH_REPORT:-docs/benchmarks.md}
mkdir -p "${1:-build/win64}"
build=$(cd "${1:-build/win64}" && pwd)
native="$build/native-release"
state="$build/wine"
harness=tests/harness/wine-harness
hz=$(getconf CLK_TCK)

# shellcheck source=bench/session.sh
. bench/session.sh

work=$(mktemp -d)
sync="$work/sync"
mkdir "$sync"
started=
i3lock_pid=
# shellcheck disable=SC2317  # run by the trap
cleanup() {
    [ -z "$i3lock_pid" ] || kill "$i3lock_pid" 2>/dev/null || true
    [ -z "$started" ] || "$harness" stop "$state"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

say() { echo "run-all: $*" >&2; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# ---- Build

say "building in $build and $native"
log="$work/build.log"
{
    [ -f "$build/CMakeCache.txt" ] || cmake --preset win64 -B "$build"
    cmake --build "$build" -j2 --target vardex SSVardex bench_resident bench_lock_cpu bench_settings_load
    [ -f "$native/CMakeCache.txt" ] || cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DVARDEX_TESTS=OFF
    cmake --build "$native" -j2 --target bench_settings_load
} >"$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }
installer_note=
targets=$(cmake --build "$build" --target help 2>/dev/null || true)
if grep -q vardex_installer <<<"$targets"; then
    cmake --build "$build" --target vardex_installer >"$log" 2>&1 || installer_note="the setup program did not build"
else
    installer_note="no setup program target (NSIS not found)"
fi

# ---- The session and the machine

if [ ! -f "$state/env" ]; then
    "$harness" start "$state"
    started=1
fi
# shellcheck disable=SC1091
. "$state/env"
export DISPLAY

date_run=$(date -u '+%Y-%m-%d %H:%M UTC')
load_start=$(load)
cpu_model=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo)
revision=${BENCH_REVISION:-$(git describe --always --dirty 2>/dev/null || echo "not a git checkout")}
i3lock_version=$(i3lock --version 2>&1 | head -n 1)
say "load $load_start; CPU readings of $seconds s each"

# ---- CPU readings

# cpu_begin NAME PID...: the given processes' ticks now.
cpu_begin() {
    local name=$1
    shift
    load >"$work/$name.load"
    echo "$EPOCHREALTIME" >"$work/$name.t0"
    cpu_ticks "$@" >"$work/$name.0"
}

# cpu_end NAME PID...: ticks again, first of the processes of the beginning, at once, then of
# those of the given ones that are new (counted with all their ticks).
cpu_end() {
    local name=$1 pid
    shift
    # shellcheck disable=SC2046
    cpu_ticks $(cut -d' ' -f1 "$work/$name.0") >"$work/$name.1"
    echo "$EPOCHREALTIME" >"$work/$name.t1"
    for pid in "$@"; do
        grep -q "^$pid " "$work/$name.0" || cpu_ticks "$pid" >>"$work/$name.1"
    done
    load >>"$work/$name.load"
}

# cpu_figures NAME: "TOTAL_% WALL_s BREAKDOWN", the breakdown by process name, largest first.
cpu_figures() {
    local name=$1
    awk -v hz="$hz" -v t0="$(cat "$work/$name.t0")" -v t1="$(cat "$work/$name.t1")" '
        FNR == NR { before[$1] = $2; next }
        { used = ($1 in before) ? $2 - before[$1] : $2; by[$3] += used; total += used; seen[$1] = 1 }
        END {
            wall = t1 - t0
            for (p in before) if (!(p in seen)) gone++
            n = 0
            for (k in by) names[++n] = k
            for (i = 1; i <= n; i++)
                for (j = i + 1; j <= n; j++)
                    if (by[names[j]] > by[names[i]]) { t = names[i]; names[i] = names[j]; names[j] = t }
            text = ""
            idle = ""
            for (i = 1; i <= n; i++) {
                # /proc truncates names to 15 characters.
                shown = names[i]
                sub(/\.$/, "", shown)
                if (by[names[i]] > 0)
                    text = text (text == "" ? "" : ", ") sprintf("%s %.2f", shown, 100 * by[names[i]] / hz / wall)
                else
                    idle = idle (idle == "" ? "" : ", ") shown
            }
            if (idle != "") text = text (text == "" ? "" : "; ") "none: " idle
            if (gone) text = text sprintf(" (%d process(es) ended during the time, not counted)", gone)
            printf "%.2f %.1f %s\n", 100 * total / hz / wall, wall, text
        }' "$work/$name.0" "$work/$name.1"
}

# The load at the start and the end of a reading.
cpu_load() { awk '{ printf "%s%s", (NR > 1 ? " → " : ""), $1 }' "$work/$1.load"; }

# Answers the measuring points a bench announces (see bench/proc_sync.h) until it ends:
# memory for the resident program, CPU readings at the start and end of an idle lock.
serve() {
    local bench=$1 ready point tag pid answer
    while kill -0 "$bench" 2>/dev/null; do
        for ready in "$sync"/*.ready; do
            [ -e "$ready" ] || continue
            point=$(basename "$ready" .ready)
            [ -e "$sync/$point.linux" ] && continue
            answer="0 0"
            case "$point" in
            *-start)
                # shellcheck disable=SC2046
                cpu_begin "${point%-start}" $(session_pids) "$XVFB_PID"
                ;;
            *-end)
                # shellcheck disable=SC2046
                cpu_end "${point%-end}" $(session_pids) "$XVFB_PID"
                ;;
            *)
                tag=$(tr -d '\r\n' <"$ready")
                pid=$(wine_process "$tag")
                if [ -n "$pid" ]; then
                    answer=$(linux_memory "$pid")
                else
                    say "no Wine process runs $tag\\vardex.exe"
                    answer="-1024 -1024"
                fi
                ;;
            esac
            echo "$answer" >"$sync/$point.tmp"
            mv "$sync/$point.tmp" "$sync/$point.linux"
        done
        sleep 0.05
    done
}

# The session with nothing locked: what every Wine lock here carries along.
say "the session idle, nothing locked"
# shellcheck disable=SC2046
cpu_begin session $(session_pids) "$XVFB_PID"
sleep "$seconds"
# shellcheck disable=SC2046
cpu_end session $(session_pids) "$XVFB_PID"

# i3lock on the same screen, in the foreground as a user runs it, ended by its process id.
say "i3lock -n on $DISPLAY"
i3lock -n >"$work/i3lock.log" 2>&1 &
i3lock_pid=$!
sleep 2
kill -0 "$i3lock_pid" 2>/dev/null || { cat "$work/i3lock.log" >&2; say "i3lock did not stay up"; exit 1; }
# The topmost window of the screen (xwininfo lists the top first) is i3lock's, over all of it.
i3lock_window=$(xwininfo -root -children | grep -m 1 '^ *0x' | sed 's/^ *//' || true)
grep -q '"i3lock".*1024x768+0+0' <<<"$i3lock_window" || say "i3lock is not in front: $i3lock_window"
# shellcheck disable=SC2046
cpu_begin i3lock-session $(session_pids)
cpu_begin i3lock "$i3lock_pid" "$XVFB_PID"
sleep "$seconds"
cpu_end i3lock "$i3lock_pid" "$XVFB_PID"
# shellcheck disable=SC2046
cpu_end i3lock-session $(session_pids)
kill "$i3lock_pid"
wait "$i3lock_pid" 2>/dev/null || true
i3lock_pid=

# vardex.exe: memory, lock and re-hide latency, then one lock held idle ("hold").
say "vardex.exe: $cycles lock cycles, re-hide, $seconds s idle lock"
"$harness" run "$state" "$build/bench/bench_resident.exe" "$build/app/vardex.exe" "$cycles" \
    --settings "$PWD/assets/Vardex.dat" --linux "$sync" --reshow 20 --hold "$seconds" \
    >"$work/resident.out" 2>"$work/resident.err" &
serve $!
wait $! || { cat "$work/resident.err" >&2; say "bench_resident failed"; exit 1; }

# The lock of RunLockScreen, waiting between passes and as first written ("wait", "nowait").
say "RunLockScreen with and without the wait between passes, $seconds s idle each"
"$harness" run "$state" "$build/bench/bench_lock_cpu.exe" "$seconds" 9 --linux "$sync" \
    >"$work/lock_cpu.out" 2>"$work/lock_cpu.err" &
serve $!
wait $! || { cat "$work/lock_cpu.err" >&2; say "bench_lock_cpu failed"; exit 1; }

# ---- Settings load, natively and under Wine

say "settings load"
loads=1000
"$native/bench/bench_settings_load" "$loads" >"$work/settings.native"
"$harness" run "$state" "$build/bench/bench_settings_load.exe" "$loads" 2>/dev/null | tr -d '\r' >"$work/settings.wine"
load_end=$(load)

# ---- The report

figure() { cpu_figures "$1" | cut -d' ' -f1; }
breakdown() { cpu_figures "$1" | cut -d' ' -f3-; }
wall() { cpu_figures "$1" | cut -d' ' -f2; }
# ratio A B: A / B, or a bound when B used less than one clock tick over the time.
ratio() {
    awk -v a="$1" -v b="$2" -v tick="$(awk -v hz="$hz" -v s="$seconds" 'BEGIN { print 100 / hz / s }')" 'BEGIN {
        if (b > 0) printf "%.1f×", a / b
        else printf "more than %.0f× (the reference used less than one clock tick)", a / tick }'
}
median() { sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' "$1"; }
size_row() {
    local file=$1
    [ -f "$file" ] || return 0
    printf '| %s | %s | %s |\n' "${file#"$build"/}" "$(stat -c %s "$file")" \
        "$(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.0f", b / 1024 }')"
}

session=$(figure session)
i3=$(figure i3lock)
vardex=$(figure hold)
wait_lock=$(figure wait)
nowait_lock=$(figure nowait)
vardex_net=$(awk -v a="$vardex" -v b="$session" 'BEGIN { d = a - b; printf "%.2f", d < 0 ? 0 : d }')
settings_native=$(median "$work/settings.native")
settings_wine=$(median "$work/settings.wine")

mkdir -p "$(dirname "$report")"
{
    echo "# Benchmarks"
    echo
    echo "Written by \`bench/run-all.sh\` on $date_run, all figures from that one run on one Xvfb screen"
    echo "(the harness's, $DISPLAY, 1024×768, Wine's virtual desktop with its taskbar). Rerun it to"
    echo "renew this page: \`bench/run-all.sh [BUILD_DIR]\`."
    echo
    echo "## Machine"
    echo
    echo "| | |"
    echo "|---|---|"
    echo "| CPU | $cpu_model |"
    echo "| cores | $(nproc) |"
    echo "| load (1, 5, 15 min) at start | $load_start |"
    echo "| load (1, 5, 15 min) at end | $load_end |"
    echo "| kernel | $(uname -sr) |"
    echo "| Wine | $(/usr/lib/wine/wine64 --version) |"
    echo "| i3lock | $i3lock_version |"
    echo "| source | $revision, Windows programs built by mingw-w64 (Release) |"
    echo
    echo "The machine is shared: other Wine sessions may run at the same time. The load beside"
    echo "each CPU reading says how busy it was; ratios taken in the same run hold better than"
    echo "absolute figures."
    echo
    echo "## CPU of an idle lock"
    echo
    echo "Each lock is left idle for $seconds s. CPU is what the processes themselves were charged,"
    echo "utime + stime from /proc/PID/stat at the start and the end of that time, as % of one core"
    echo "(100 % = one core busy), not wall time. For a Wine lock every process of the harness's Wine"
    echo "session is counted (the lock's own process, wineserver, explorer.exe with the desktop and"
    echo "taskbar, Wine's services) and Xvfb; for i3lock, i3lock and Xvfb."
    echo
    echo "| lock | CPU % of one core | by process (% of one core) | load, 1 min, start → end |"
    echo "|---|---|---|---|"
    echo "| nothing locked: the Wine session idle with its desktop (background) | $session | $(breakdown session) | $(cpu_load session) |"
    echo "| **Vardex**: the real vardex.exe, locked by a posted \"Vdxms01\" code 1, waiting for input between passes | **$vardex** | $(breakdown hold) | $(cpu_load hold) |"
    echo "| Vardex's lock run by bench_lock_cpu's RunLockScreen, waiting for input (≤ 50 ms) | $wait_lock | $(breakdown wait) | $(cpu_load wait) |"
    echo "| **first-written loop**: RunLockScreen without the wait (waitForInput=false) | **$nowait_lock** | $(breakdown nowait) | $(cpu_load nowait) |"
    echo "| **i3lock -n** (Debian) on the same display | **$i3** | $(breakdown i3lock) | $(cpu_load i3lock) |"
    echo "| (the Wine session meanwhile, on the same display, not counted for i3lock) | $(figure i3lock-session) | $(breakdown i3lock-session) | |"
    echo
    echo "i3lock's window, topmost on the screen during its reading: \`$i3lock_window\`"
    echo
    echo "Ratios:"
    echo
    echo "- Vardex (vardex.exe, whole session) vs i3lock: $(ratio "$vardex" "$i3")"
    echo "- Vardex net of the idle session ($vardex_net %) vs i3lock: $(ratio "$vardex_net" "$i3")"
    echo "- first-written loop vs Vardex (vardex.exe): $(ratio "$nowait_lock" "$vardex")"
    echo "- first-written loop vs the waiting loop, both in bench_lock_cpu: $(ratio "$nowait_lock" "$wait_lock")"
    echo
    echo "The lock that cannot be switched to the first-written loop is vardex.exe itself; so the"
    echo "first-written loop runs in bench_lock_cpu, beside the same lock waiting for input, as the"
    echo "like-for-like pair."
    echo
    echo "## Lock latency, re-hide latency and the resident program's memory"
    echo
    echo "bench_resident starts a copy of vardex.exe with the default settings, reads its memory"
    echo "5 s after start, after the first lock and after $cycles lock/unlock cycles (hot key and posted"
    echo "request in turn, the first 20 of each timed), then, in one lock, shows the taskbar from"
    echo "its own process 20 times (ShowWindow Shell_TrayWnd SW_SHOW) and times until the lock has"
    echo "hidden it again. A lock counts as in front once the lock screen is the foreground window"
    echo "and the taskbar is hidden."
    echo
    tr -d '\r' <"$work/resident.out"
    echo
    echo "What Wine gives: WorkingSetSize is Linux's VmRSS of the process; PrivateUsage is 0 for"
    echo "another process, and GetGuiResources and GetProcessHandleCount report 0, so growth shows"
    echo "only in Linux's figures (VmRSS, and the private pages Private_Clean + Private_Dirty of"
    echo "/proc/PID/smaps_rollup)."
    echo
    echo "bench_lock_cpu, for the same two loops: the time from RunLockScreen to the lock screen in"
    echo "front with the taskbar hidden (median of 9), and its own process's CPU by GetProcessTimes:"
    echo
    echo '```'
    tr -d '\r' <"$work/lock_cpu.out"
    echo '```'
    echo
    echo "## Settings load"
    echo
    echo "bench_settings_load: the configuration window's full settings load from a realistic"
    echo "scrambled file (a global section, \".Default\" and five profiles, every key, 20 lines of"
    echo "text each) and a boot options file."
    echo
    echo "| build | loads | median ms per load | output |"
    echo "|---|---|---|---|"
    echo "| native (g++, Release) | $loads | $settings_native | $(tr '\n' ' ' <"$work/settings.native") |"
    echo "| win64 under Wine | $loads | $settings_wine | $(tr '\n' ' ' <"$work/settings.wine") |"
    echo
    echo "Under Wine vs native: $(ratio "$settings_wine" "$settings_native")"
    echo
    echo "## Executables"
    echo
    echo "| file (in the build tree) | bytes | KiB |"
    echo "|---|---|---|"
    size_row "$build/app/vardex.exe"
    size_row "$build/saver/SSVardex.scr"
    for setup in "$build"/installer/*.exe; do size_row "$setup"; done
    [ -z "$installer_note" ] || echo "| (setup program: $installer_note) | | |"
} >"$report"
say "report written to $report"
[ -z "$started" ] || say "(session started and stopped by this script)"
