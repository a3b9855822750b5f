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
    cmake --build "$build" -j2 --target vardex SSVardex bench_resident bench_lock_cpu bench_settings_load bench_one_window
    [ -f "$native/CMakeCache.txt" ] || cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DVARDEX_TESTS=OFF
    cmake --build "$native" -j2 --target bench_settings_load bench_settings_text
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
# memory for the resident program, CPU readings at the start and end of an idle time (and
# for the unlocked one, vardex.exe's context switches). SYNC: the bench's directory.
serve() {
    local bench=$1 sync=${2:-$sync} ready point tag pid answer
    while kill -0 "$bench" 2>/dev/null; do
        for ready in "$sync"/*.ready; do
            [ -e "$ready" ] || continue
            point=$(basename "$ready" .ready)
            [ -e "$sync/$point.linux" ] && continue
            answer="0 0"
            if [[ $point == unlocked-* ]]; then
                tag=$(tr -d '\r\n' <"$ready")
                pid=$(wine_process "$tag")
                ctx_switches "$pid" >"$work/$point.switches"
                ls /proc/"$pid"/task | wc -l >"$work/$point.threads"
                [ "$point" != unlocked-start ] || { bursts "$pid" $((seconds - 1)) >"$work/unlocked.bursts" & }
            fi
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
                    [ "$point" != idle ] || anonymous_memory "$pid" >"$work/idle.anon"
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

# vardex.exe: idle unlocked, memory, lock and re-hide latency, then one lock held idle
# ("hold") with the default settings' scroll text.
say "vardex.exe: $seconds s unlocked, $cycles lock cycles, re-hide, $seconds s idle lock"
"$harness" run "$state" "$build/bench/bench_resident.exe" "$build/app/vardex.exe" "$cycles" \
    --settings "$PWD/assets/Vardex.dat" --linux "$sync" --reshow 20 --hold "$seconds" --unlocked "$seconds" \
    >"$work/resident.out" 2>"$work/resident.err" &
serve $!
wait $! || { cat "$work/resident.err" >&2; say "bench_resident failed"; exit 1; }

# The same lock without scroll text ("hold-noscroll"), in a copy started anew.
say "vardex.exe without scroll text: $seconds s idle lock"
"$native/bench/bench_settings_text" assets/Vardex.dat "$work/noscroll.dat"
mkdir "$work/sync-noscroll"
"$harness" run "$state" "$build/bench/bench_resident.exe" "$build/app/vardex.exe" 1 \
    --settings "$work/noscroll.dat" --linux "$work/sync-noscroll" --reshow 0 --hold "$seconds" \
    --hold-name hold-noscroll >"$work/noscroll.out" 2>"$work/noscroll.err" &
serve $! "$work/sync-noscroll"
wait $! || { cat "$work/noscroll.err" >&2; say "bench_resident without scroll text failed"; exit 1; }

# start_one_window ARGS...: bench_one_window started with the arguments; one_window is the
# harness's process, one_pid the Wine process, 5 s after its start.
start_one_window() {
    "$harness" run "$state" "$build/bench/bench_one_window.exe" "$@" >/dev/null 2>&1 &
    one_window=$!
    one_pid=
    for _ in $(seq 60); do
        one_pid=$(wine_process_matching 'bench_one_window\.exe')
        [ -z "$one_pid" ] || break
        sleep 0.5
    done
    [ -n "$one_pid" ] || { say "bench_one_window $* does not run"; exit 1; }
    sleep 5
}
stop_one_window() {
    kill "$one_window" 2>/dev/null || true
    wait "$one_window" 2>/dev/null || true
}

# The smallest resident program under the same Wine: its private memory 5 s after its
# start, as vardex.exe's is read, and its context switches over the idle time.
say "one-window program: memory and $seconds s idle"
start_one_window $((seconds + 40))
one_memory=$(linux_memory "$one_pid")
one_anon=$(anonymous_memory "$one_pid")
one_sw0=$(ctx_switches "$one_pid")
one_threads=$(ls /proc/"$one_pid"/task | wc -l)
one_bursts=$(bursts "$one_pid" "$seconds")
one_sw1=$(ctx_switches "$one_pid")
stop_one_window

# The same program with comctl32.dll loaded: what the common controls cost by themselves.
say "one-window program with the common controls: memory"
start_one_window 20 --common-controls
cc_memory=$(linux_memory "$one_pid")
cc_anon=$(anonymous_memory "$one_pid")
stop_one_window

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

# process_cpu NAME PROC: the % of one core the processes called PROC used in the reading.
process_cpu() {
    awk -v hz="$hz" -v p="$2" -v t0="$(cat "$work/$1.t0")" -v t1="$(cat "$work/$1.t1")" '
        FNR == NR { before[$1] = $2; next }
        $3 == p { used += ($1 in before) ? $2 - before[$1] : $2 }
        END { printf "%.2f", 100 * used / hz / (t1 - t0) }' "$work/$1.0" "$work/$1.1"
}
# row_field PATTERN N: field N (between the bars) of the first table row of bench_resident's
# output that matches.
row_field() { tr -d '\r' <"$work/resident.out" | awk -F'|' -v pat="$1" -v n="$2" 'index($0, pat) { gsub(/ /, "", $n); print $n; exit }'; }
# verdict VALUE LIMIT: whether VALUE is at most LIMIT.
verdict() { awk -v v="$1" -v l="$2" 'BEGIN { met = v != "" && v + 0 <= l + 0; print (met ? "met" : "**missed**") }'; }
per_second() { awk -v a="$1" -v b="$2" -v s="$3" 'BEGIN { printf "%.1f", (b - a) / s }'; }

session=$(figure session)
i3=$(figure i3lock)
vardex=$(figure hold)
wait_lock=$(figure wait)
nowait_lock=$(figure nowait)
vardex_net=$(awk -v a="$vardex" -v b="$session" 'BEGIN { d = a - b; printf "%.2f", d < 0 ? 0 : d }')
noscroll=$(figure hold-noscroll)
noscroll_net=$(awk -v a="$noscroll" -v b="$session" 'BEGIN { d = a - b; printf "%.2f", d < 0 ? 0 : d }')
vardex_own=$(process_cpu hold vardex.exe)
noscroll_own=$(process_cpu hold-noscroll vardex.exe)
# The session net as above, with Wine's device service (winedevice.exe) left out of both
# readings: its CPU swings between readings whether anything is locked or not.
net_without_device() {
    awk -v a="$(figure "$1")" -v da="$(process_cpu "$1" winedevice.exe)" -v b="$session" \
        -v db="$(process_cpu session winedevice.exe)" 'BEGIN { d = (a - da) - (b - db); printf "%.2f", d < 0 ? 0 : d }'
}
vardex_net_nodevice=$(net_without_device hold)
noscroll_net_nodevice=$(net_without_device hold-noscroll)
hotkey_median=$(row_field 'hot key Ctrl+' 4)
hotkey_worst=$(row_field 'hot key Ctrl+' 5)
rehide_median=$(row_field 'SW_SHOW) to hidden again' 4)
rehide_na_median=$(row_field 'SW_SHOWNA) to hidden again' 4)
rehide_na_worst=$(row_field 'SW_SHOWNA) to hidden again' 5)
vardex_private=$(row_field 'Private_Clean + Private_Dirty' 3)
one_private=$(awk -v kb="${one_memory#* }" 'BEGIN { printf "%.1f", kb / 1024 }')
mb_ratio() { awk -v a="$1" -v b="$2" 'BEGIN { r = 0; if (b > 0) r = a / b; printf "%.2f", r }'; }
memory_ratio=$(mb_ratio "$vardex_private" "$one_private")
vardex_anon=$(awk -v kb="$(cat "$work/idle.anon")" 'BEGIN { printf "%.1f", kb / 1024 }')
one_anon=$(awk -v kb="$one_anon" 'BEGIN { printf "%.1f", kb / 1024 }')
anon_ratio=$(mb_ratio "$vardex_anon" "$one_anon")
cc_private=$(awk -v kb="${cc_memory#* }" 'BEGIN { printf "%.1f", kb / 1024 }')
cc_anon=$(awk -v kb="$cc_anon" 'BEGIN { printf "%.1f", kb / 1024 }')
unlocked_seconds=$(awk -v a="$(cat "$work/unlocked.t0")" -v b="$(cat "$work/unlocked.t1")" 'BEGIN { print b - a }')
vardex_switches=$(per_second "$(cat "$work/unlocked-start.switches")" "$(cat "$work/unlocked-end.switches")" "$unlocked_seconds")
one_switches=$(per_second "$one_sw0" "$one_sw1" "$seconds")
wait
vardex_bursts=$(cat "$work/unlocked.bursts")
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
    echo "## The targets of an idle lock, side by side"
    echo
    echo "All from this run. CPU is the process's own (or the session's) utime + stime over the"
    echo "idle time, as % of one core; see the sections below for how each is taken."
    echo
    echo "| what | figure | target | |"
    echo "|---|---|---|---|"
    echo "| vardex.exe locked and idle, no scroll text: vardex.exe's CPU | $noscroll_own % | ≤ 0.3 % | $(verdict "$noscroll_own" 0.3) |"
    echo "| vardex.exe locked and idle, default scroll text: vardex.exe's CPU | $vardex_own % | ≤ 1.0 % | $(verdict "$vardex_own" 1.0) |"
    echo "| the whole Wine session and Xvfb, locked with the default scroll text, net of the idle session ($vardex − $session) | $vardex_net % | ≤ 1.0 % | $(verdict "$vardex_net" 1.0) |"
    echo "| the same, no scroll text ($noscroll − $session) | $noscroll_net % | ≤ 1.0 % | $(verdict "$noscroll_net" 1.0) |"
    echo "| the two above with winedevice.exe left out of both readings: default scroll text / none | $vardex_net_nodevice % / $noscroll_net_nodevice % | | |"
    echo "| i3lock -n and Xvfb (the reference) | $i3 % | | |"
    echo "| hot key to lock screen in front, taskbar hidden: median | $hotkey_median ms | ≤ 40 ms | $(verdict "$hotkey_median" 40) |"
    echo "| the same: worst of 20 | $hotkey_worst ms | ≤ 80 ms | $(verdict "$hotkey_worst" 80) |"
    echo "| taskbar shown by another program (SW_SHOW) to hidden again: median | $rehide_median ms | ≤ 20 ms | $(verdict "$rehide_median" 20) |"
    echo "| the same shown without activation (SW_SHOWNA): median / worst | $rehide_na_median / $rehide_na_worst ms | | |"
    echo "| private memory (smaps Private_Clean + Private_Dirty), vardex.exe idle 5 s after start / a one-window program 5 s after start | $vardex_private MB / $one_private MB = $memory_ratio | ≤ 1.2 | $(verdict "$memory_ratio" 1.2) |"
    echo "| anonymous memory (RssAnon: the heaps and written pages, what Windows counts as private bytes), the same two | $vardex_anon MB / $one_anon MB = $anon_ratio | ≤ 1.2 | $(verdict "$anon_ratio" 1.2) |"
    echo "| the same against the one-window program with comctl32.dll loaded: private / anonymous | $vardex_private MB / $cc_private MB = $(mb_ratio "$vardex_private" "$cc_private"); $vardex_anon MB / $cc_anon MB = $(mb_ratio "$vardex_anon" "$cc_anon") | | |"
    echo "| context switches per second while idle, every thread: vardex.exe unlocked ($(cat "$work/unlocked-start.threads") threads) / the one-window program ($one_threads threads) | $vardex_switches / $one_switches | | |"
    echo "| wake-ups while idle (runs of 50 ms slots with a switch) over $seconds s: vardex.exe unlocked / the one-window program | $vardex_bursts / $one_bursts | the main timer's: $((seconds / 3)) | $(verdict "$vardex_bursts" $((seconds / 3 + 1))) |"
    echo
    echo "Context switches count each wake-up of a thread and each wait for the wineserver's"
    echo "answer; the one-window program, with no timer but its end, shows what Wine's own threads"
    echo "cost. vardex.exe's main timer ticks every 3 s; the time is cut into slots of 50 ms, and a"
    echo "run of slots in which its threads were switched at all counts as one wake-up (a tick and"
    echo "its round trips may straddle two slots)."
    echo
    echo "What stands between a missed target and the figure, target by target (what the lock"
    echo "does while idle is in [design.md](design.md), \"The idle lock's cost\"):"
    echo
    echo "- **CPU without scroll text.** Every wake-up of a Wine program is a handful of round trips"
    echo "  to the wineserver, each a write, a read and two signal-mask calls, and the wineserver's"
    echo "  own CPU to answer. Counted with strace on the locked vardex.exe (2 s, at a 40 ms watch):"
    echo "  a watch tick is 6 requests (the timer message, the empty queue, the pass's calls and the"
    echo "  wait among them) and 5 reads of the X"
    echo "  connection that find nothing; the once-a-second check 33 (the screen's and displays'"
    echo "  state, the shell windows found anew, the foreground); the password field's caret, which"
    echo "  blinks every 500 ms, 5-8 and a draw sent to X each time. Wine 8 tells an out-of-context"
    echo "  WinEvent hook of a window created, not of one shown, raised or moved, so a window shown"
    echo "  without activation can only be seen by looking; one that takes the foreground"
    echo "  deactivates the lock screen and is answered at once (the SW_SHOW rows: the same median"
    echo "  at a 200 ms watch as at 40 ms). The watch is every 100 ms now (10 ticks, 60 requests a"
    echo "  second, against 33 for the second's check and about 12 for the caret): 0.3 % would need"
    echo "  about a third fewer, a watch of 250 ms or more, and a taskbar shown without activation"
    echo "  would stay up that long (the SW_SHOWNA rows show what the 100 ms watch keeps it to). On"
    echo "  Windows the hook's EVENT_OBJECT_SHOW, REORDER and LOCATIONCHANGE answer those at once."
    echo "- **CPU with the default scroll text.** The text advances every 30 ms (the panel's step"
    echo "  interval): 33 wake-ups a second more, each 4 requests (the timer message, the empty"
    echo "  queue, one more and the wait), one X write of the band and Xvfb's drawing of it. The drawing is already one BitBlt of a ready image; what is"
    echo "  left is Wine's price of a wake-up times the step rate."
    echo "- **The session net of the idle one.** The wineserver answers every request of the two"
    echo "  above and Xvfb draws every step and caret blink; it follows them. Wine's device service"
    echo "  (winedevice.exe), which does nothing for the lock, uses 2-2.5 % of a core in every reading,"
    echo "  locked or not, and its swing between two readings is as large as the whole target; the row"
    echo "  without it shows what the lock itself adds."
    echo "- **Hot key to the lock in front, worst of 20.** One lock in twenty on a machine shared"
    echo "  with other work. The lock's own path is short (the screen built ahead, the pass made"
    echo "  before any paint; see design.md): what is left is Wine's activation of the lock screen"
    echo "  (ShowWindow and SetForegroundWindow, 15-45 ms when timed) and explorer hiding its"
    echo "  taskbar, both waiting for the session's other processes, which the load delays. The"
    echo "  median holds at about 30 ms; the worst moves from run to run (benchmark-runs.md lists the runs)."
    echo "- **Memory.** Private_Clean + Private_Dirty counts every page only this process maps,"
    echo "  file pages included; RssAnon only the heaps and the pages written. Most of the gap is"
    echo "  what Wine charges any program for the common controls: the one-window program with"
    echo "  comctl32.dll loaded (the last row) is within a few tenths of a megabyte of vardex.exe."
    echo "  Wine 8's comctl32 registers its classes at its load, its tooltips loading three 256×256"
    echo "  icons at full size (0.77 MB), and its Unix side grows the heap by 0.8 MB. vardex.exe loads"
    echo "  it because it asks for the themed controls of Common Controls 6 (its manifest): the first"
    echo "  button it makes, the prebuilt lock screen's, loads comctl32.dll, on Windows as under"
    echo "  Wine. Not loading it while idle would mean classic buttons on the lock screen on every"
    echo "  Windows, or no lock screen built ahead (the hot key's 40 ms); neither is worth a cost"
    echo "  that is Wine's own (on Windows comctl32.dll's pages are shared with every program that"
    echo "  uses it). The rest, read by hand from /proc/PID/smaps: vardex.exe's own image, about"
    echo "  1.2 MB of file pages no other process maps (counted in the first row only; Windows counts"
    echo "  them as shareable image, not private), the hidden configuration window's controls about"
    echo "  0.2 MB (tried: not building them saves that much), the lock screen built ahead 0.2 MB."
    echo "  CNG, which started GnuTLS at its load, and the sound DLL are loaded only at their first"
    echo "  use now (0.5 MB of anonymous memory and 3 MB of private pages less, idle)."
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
    echo "| **Vardex**: the real vardex.exe, locked by a posted \"Vdxms01\" code 1, default scroll text | **$vardex** | $(breakdown hold) | $(cpu_load hold) |"
    echo "| **Vardex** without scroll text, the same way | **$noscroll** | $(breakdown hold-noscroll) | $(cpu_load hold-noscroll) |"
    echo "| Vardex's lock run by bench_lock_cpu's RunLockScreen, waiting for a message | $wait_lock | $(breakdown wait) | $(cpu_load wait) |"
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
    echo "its own process 20 times (ShowWindow Shell_TrayWnd SW_SHOW) and in another 20 times"
    echo "without activating it (SW_SHOWNA), and times until the lock has hidden it again. A lock"
    echo "counts as in front once the lock screen is the foreground window and the taskbar is hidden."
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
