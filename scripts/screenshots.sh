#!/usr/bin/env bash
# Pictures for the README: pqdesk under Xvfb against pqsim on a virtual port,
# after a short patrol and a few polls, then the windows it opens, each after
# its work: docs/main-window.png, docs/wait-dialog.png,
# docs/parameter-window.png, docs/harmonics-window.png, docs/records-window.png,
# docs/search-window.png, docs/traffic-window.png, docs/journal-window.png;
# then the same in English in docs/en/.
#   scripts/screenshots.sh [BUILD_DIR [OUT_DIR]]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/release}"
out="${2:-$here/docs}"

[ -f "$build/CMakeCache.txt" ] || cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target pqsim pqdesk_select_port pqdesk_screenshots

work="$(mktemp -d)"
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private ports folder, so that only the virtual instrument's port is listed first.
export XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_DATA_HOME/pqdesk/ports" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
port_link="$XDG_DATA_HOME/pqdesk/ports/COM9"

# A short log of large records (the detail panel shows their harmonics), so
# that the download takes seconds at 115200 baud. A fresh instrument for each
# language, on its parameter page as after power-up.
start_instrument() {
  rm -f "$port_link"
  "$build/bin/pqsim" --pty --link "$port_link" --baud 115200 --records 60 --layout large &
  sim_pid=$!
  for _ in $(seq 50); do [ -e "$port_link" ] && break; sleep 0.1; done
  [ -e "$port_link" ] || { echo "screenshots: pqsim did not publish its port" >&2; exit 1; }
}

for lang in zh en; do
  folder="$out"
  [ "$lang" = zh ] || folder="$out/$lang"
  mkdir -p "$folder"
  echo "== pictures in $lang"
  start_instrument
  "$build/bin/pqdesk_select_port" "$work/para.vts" COM9
  xvfb-run -a -s "-screen 0 1600x900x24" \
    "$build/bin/pqdesk_screenshots" --settings "$work/para.vts" --out "$folder" --lang "$lang"
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=""
done
