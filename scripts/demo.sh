#!/usr/bin/env bash
# The demo: installs what is needed, builds, starts the virtual instrument on
# a virtual serial port published as COM9, and starts pqdesk with that port
# selected. Press "召测数据" to poll. Without a display, pqdesk runs under Xvfb
# for a few seconds and leaves a screenshot in the build folder.
#   scripts/demo.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/release}"
port=COM9

bash "$here/scripts/install-deps.sh"
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target pqdesk pqsim pqdesk_select_port pqdesk_screenshots

ports="${XDG_DATA_HOME:-$HOME/.local/share}/pqdesk/ports"
mkdir -p "$ports"
sim_pid=""
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true; }
trap cleanup EXIT

"$build/bin/pqsim" --pty --link "$ports/$port" &
sim_pid=$!
for _ in $(seq 50); do [ -e "$ports/$port" ] && break; sleep 0.1; done
[ -e "$ports/$port" ] || { echo "demo: pqsim did not publish $port" >&2; exit 1; }
echo "demo: virtual instrument on $port -> $(readlink "$ports/$port")"

# pqdesk reads para.vts beside itself: select the instrument's port there.
"$build/bin/pqdesk_select_port" "$build/bin/para.vts" "$port"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$build/bin/pqdesk"
else
  echo "demo: no display; polling under Xvfb for a screenshot"
  xvfb-run -a -s "-screen 0 1600x900x24" \
    "$build/bin/pqdesk_screenshots" --settings "$build/bin/para.vts" --out "$build/demo" \
    --patrol-ms 2000
fi
