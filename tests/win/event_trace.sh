#!/usr/bin/env bash
# The service's event writer for real. Wine's ReportEventW keeps nothing, but it traces each
# call (the type, the id and whether a SID came) and, under WINEDEBUG=+eventlog, each string:
#   event_trace.sh STATE_DIR PROBE MESSAGES_MC
# runs event_probe in the session of STATE_DIR and finds every id of the message table in the
# trace, with its strings, and a SID where the record is about an account.
set -euo pipefail
harness=$(dirname "$0")/../harness/wine-harness
state=${1:?usage: event_trace.sh STATE_DIR PROBE MESSAGES_MC}
probe=${2:?usage: event_trace.sh STATE_DIR PROBE MESSAGES_MC}
messages=${3:?usage: event_trace.sh STATE_DIR PROBE MESSAGES_MC}

trace=$(VARDEX_WINEDEBUG=+eventlog "$harness" run "$state" "$probe" 2>&1 >/dev/null)
ids=$(sed -n 's/^MessageId=\([0-9]*\).*/\1/p' "$messages")
[ -n "$ids" ] || { echo "event_trace.sh: no MessageId in $messages" >&2; exit 1; }
failed=0
for id in $ids; do
    call=$(printf '%s\n' "$trace" | grep -E "ReportEventW \([^,]*,0x000[124],0x0000,$(printf '0x%08x' "$id")," || true)
    if [ "$(printf '%s\n' "$call" | grep -c .)" != 1 ]; then
        echo "id $id: not one ReportEventW call in the trace" >&2
        failed=1
        continue
    fi
    if ! printf '%s\n' "$trace" | grep -qF "ReportEventW L\"<string 1 of $id>\""; then
        echo "id $id: its strings are not in the trace" >&2
        failed=1
    fi
    # The fifth argument is the SID: given for a record about an account (two strings or more).
    sid=$(printf '%s\n' "$call" | cut -d, -f5)
    if printf '%s\n' "$trace" | grep -qF "<string 2 of $id>"; then
        [ "$sid" != 0000000000000000 ] || { echo "id $id: no SID" >&2; failed=1; }
    else
        [ "$sid" = 0000000000000000 ] || { echo "id $id: a SID on a record about no account" >&2; failed=1; }
    fi
done
[ "$failed" = 0 ] && echo "event_trace.sh: $(echo "$ids" | wc -w) ids traced with their strings"
exit "$failed"
