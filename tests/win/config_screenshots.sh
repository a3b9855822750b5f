#!/usr/bin/env bash
# Pictures of the configuration window's pages for docs/, from the win64 build:
#   config_screenshots.sh STATE_DIR OUT_DIR [PAGE...]
# STATE_DIR: a running harness session (tests/harness/wine-harness start, or dpi_prefix.sh start
# for another DPI). Each page (0 General, 1 ScrollText, 2 LogFile, 3 Admin; default all) is held
# by config_window_demo, the screen saved by run_screenshot and cut to the window the demo
# reports, as OUT_DIR/page-N.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
harness=$root/tests/harness/wine-harness
build=$root/build/win64
state=${1:?usage: config_screenshots.sh STATE_DIR OUT_DIR [PAGE...]}
out=${2:?usage: config_screenshots.sh STATE_DIR OUT_DIR [PAGE...]}
shift 2
pages=("$@")
[ ${#pages[@]} -gt 0 ] || pages=(0 1 2 3)
cd "$root"
cmake --build --preset win64 --target config_window_demo run_screenshot >/dev/null
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for page in "${pages[@]}"; do
    "$harness" run "$state" "$build/tests/win/dpi/config_window_demo.exe" "$page" 8 >"$work/place" 2>&1 &
    demo=$!
    # Long enough for the window to show and paint.
    sleep 5
    "$harness" run "$state" "$build/assets/run_screenshot.exe" "$work/screen.png"
    wait "$demo"
    place=$(head -1 "$work/place" | tr -d '\r')
    python3 - "$work/screen.png" "$place" "$out/page-$page.png" <<'PY'
# Cuts WxH+X+Y out of an 8-bit RGB PNG with unfiltered rows (what run_screenshot writes).
import struct, sys, zlib
source, place, target = sys.argv[1:4]
size, x, y = place.split('+')
w, h = map(int, size.split('x'))
x, y = int(x), int(y)
data = open(source, 'rb').read()
pos, idat, width = 8, b'', 0
while pos < len(data):
    n, = struct.unpack('>I', data[pos:pos + 4])
    kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
    if kind == b'IHDR':
        width, _, depth, colour = struct.unpack('>IIBB', body[:10])
        assert depth == 8 and colour == 2
    elif kind == b'IDAT':
        idat += body
    pos += 12 + n
raw = zlib.decompress(idat)
stride = 1 + 3 * width
rows = b''
for row in range(y, y + h):
    line = raw[row * stride:(row + 1) * stride]
    assert line[0] == 0
    rows += b'\0' + line[1 + 3 * x:1 + 3 * (x + w)]
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
with open(target, 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))
PY
    echo "$out/page-$page.png ($place)"
done
