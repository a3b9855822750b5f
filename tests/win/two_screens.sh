#!/usr/bin/env bash
# Runs a Windows test program on an X server of its own with two screens joined by Xinerama
# (RANDR off, so that Wine takes the monitors from Xinerama) and a prefix of its own with no
# virtual desktop: Wine then shows the program two monitors.
#   two_screens.sh STATE_DIR PROGRAM [ARGS...]
# The prefix stays in STATE_DIR between runs; Xvfb and the wineserver are stopped by their
# process id and `wineserver -k` at the end, whatever happened.
set -euo pipefail

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
state=${1:?usage: two_screens.sh STATE_DIR PROGRAM [ARGS...]}
shift
mkdir -p "$state"
state=$(cd "$state" && pwd)
export WINEPREFIX="$state/prefix" WINESERVER WINEDEBUG="${VARDEX_WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

display=
for n in $(seq 200 299); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "two_screens.sh: no free X display"; exit 1; }

Xvfb ":$display" -screen 0 1024x768x24 -screen 1 800x600x24 +xinerama -extension RANDR -nolisten tcp -noreset \
    >"$state/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() {
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$state/xvfb.log"; exit 1; }
    sleep 0.05
done
export DISPLAY=":$display"

ready=.vardex-two-screens-1
if [ ! -f "$WINEPREFIX/$ready" ]; then
    rm -rf "$WINEPREFIX"
    "$WINE" wineboot -i >"$state/wineboot.log" 2>&1
    "$WINESERVER" -w
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    touch "$WINEPREFIX/$ready"
fi
# Each run makes sure: a "Desktop" value would put every window on one virtual desktop.
"$WINE" reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >/dev/null 2>&1 || true
"$WINESERVER" -w

set +e
VARDEX_TWO_SCREENS=1 WINEDLLOVERRIDES="$WINEDLLOVERRIDES" "$WINE" "$@"
rc=$?
set -e
exit "$rc"
