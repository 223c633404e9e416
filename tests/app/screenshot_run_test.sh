#!/usr/bin/env bash
# The screenshot run under Xvfb against pqsim succeeds and writes every
# picture (they are looked at by people, not compared pixel by pixel).
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
bash "$here/scripts/screenshots.sh" "$build" "$out" >/dev/null
for name in main-window.png wait-dialog.png parameter-window.png harmonics-window.png \
  records-window.png search-window.png traffic-window.png journal-window.png \
  en/main-window.png en/wait-dialog.png en/parameter-window.png en/harmonics-window.png \
  en/records-window.png en/search-window.png en/traffic-window.png en/journal-window.png; do
  file="$out/$name"
  [ -s "$file" ] || { echo "missing $name"; exit 1; }
  /usr/bin/python3 - "$file" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
width, height = struct.unpack('>II', data[16:24])
assert width >= 300 and height >= 60 and len(data) > 5000, (width, height, len(data))
print(sys.argv[1].rsplit('/', 1)[-1], width, 'x', height)
PY
done
