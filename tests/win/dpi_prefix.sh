#!/usr/bin/env bash
# A Wine session of its own whose screen has another DPI, so that the other tests keep 96:
#   dpi_prefix.sh start STATE_DIR DPI   start it and set its LogPixels (for programs started after)
#   dpi_prefix.sh stop  STATE_DIR       stop it
set -euo pipefail
harness=$(dirname "$0")/../harness/wine-harness
cmd=${1:?usage: dpi_prefix.sh start|stop STATE_DIR [DPI]}
state=${2:?usage: dpi_prefix.sh start|stop STATE_DIR [DPI]}
case "$cmd" in
start)
    dpi=${3:?usage: dpi_prefix.sh start STATE_DIR DPI}
    "$harness" start "$state"
    "$harness" run "$state" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
    ;;
stop) "$harness" stop "$state" ;;
*) echo "dpi_prefix.sh: unknown command '$cmd'" >&2; exit 2 ;;
esac
