# shellcheck shell=bash
# Linux's view of the processes of one harness session, for the bench scripts (sourced).
# They need $state, the session's state directory (the prefix is $state/prefix).

# The processes of the session: those whose environment names its prefix (the wineserver
# and every Wine process it runs).
session_pids() {
    local proc
    for proc in /proc/[0-9]*; do
        # Processes come and go while the directory is read.
        grep -qzx "WINEPREFIX=${state:?}/prefix" "$proc/environ" 2>/dev/null && echo "${proc#/proc/}"
    done
    return 0
}

# The Wine process of the session whose command line holds the tag, the name of the
# directory the bench ran vardex.exe from.
wine_process() {
    local tag=$1 proc
    for proc in $(session_pids); do
        if { tr '\0' ' ' <"/proc/$proc/cmdline"; } 2>/dev/null | grep -qi "$tag.*vardex\.exe"; then
            echo "$proc"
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

# Resident anonymous memory of one process in kB (RssAnon): its heaps and the pages it wrote,
# not the file pages it maps.
anonymous_memory() {
    awk '/^RssAnon:/ { print $2 }' "/proc/$1/status"
}

# "PID TICKS NAME" of each given process still there: utime + stime from /proc/PID/stat, in
# clock ticks. Read without forking, so that a snapshot of many processes stays short.
cpu_ticks() {
    local pid stat rest name
    local -a fields
    for pid in "$@"; do
        { stat=$(<"/proc/$pid/stat"); } 2>/dev/null || continue
        # The name in parentheses may hold blanks: count the fields after it.
        name=${stat#*(}
        name=${name%)*}
        rest=${stat##*) }
        read -ra fields <<<"$rest"
        echo "$pid $((fields[11] + fields[12])) ${name// /_}"
    done
}

# Context switches of every thread of one process, voluntary and not: each wake-up of a
# thread is one, and so is each wait for the wineserver's answer.
ctx_switches() {
    { cat /proc/"$1"/task/*/status 2>/dev/null || true; } |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n + 0 }'
}

# The Wine process of the session whose command line matches the pattern (an extended
# regular expression).
wine_process_matching() {
    local pattern=$1 proc
    for proc in $(session_pids); do
        if { tr '\0' ' ' <"/proc/$proc/cmdline"; } 2>/dev/null | grep -qiE "$pattern"; then
            echo "$proc"
            return
        fi
    done
    return 0
}

# bursts PID SECONDS: how many times over the time the process's threads woke, near enough:
# the 50 ms slots in which they were switched at all, a run of such slots counting once (a
# wake-up and its wineserver round trips may straddle two slots).
bursts() {
    local pid=$1 end=$((SECONDS + $2)) last now n=0 was_active=
    last=$(ctx_switches "$pid")
    while [ "$SECONDS" -lt "$end" ]; do
        sleep 0.05
        now=$(ctx_switches "$pid")
        if [ "$now" != "$last" ]; then
            [ -n "$was_active" ] || n=$((n + 1))
            was_active=1
        else
            was_active=
        fi
        last=$now
    done
    echo "$n"
}
