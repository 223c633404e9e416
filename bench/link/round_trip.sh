#!/usr/bin/env bash
# Round trip of the 54-register live read against pqsim, over a pseudo-terminal
# and over TCP loopback: unpaced (the software's own cost per request) and
# paced at 115200 baud (as a ratio to the wire time of 8 + 113 bytes).
# Usage: bench/link/round_trip.sh BIN_DIR [REQUESTS]
set -euo pipefail
bin="${1:?bin dir}"
n="${2:-2000}"
wire_ms=$(awk 'BEGIN { printf "%.4f", (8 + 113) * 10 * 1000 / 115200 }')

run() {  # label, pqsim args..., -- pqlink line args
  local label="$1"; shift
  local sim_args=() link_args=()
  while [ "$1" != "--" ]; do sim_args+=("$1"); shift; done; shift
  local fifo; fifo=$(mktemp -u); mkfifo "$fifo"
  "$bin/pqsim" "${sim_args[@]}" > "$fifo" & local pid=$!
  local first; read -r first < "$fifo"; rm -f "$fifo"
  local line
  if [[ " ${sim_args[*]} " == *" --tcp "* ]]; then line=(--tcp "127.0.0.1:$first"); else line=(--serial "$first"); fi
  local summary
  summary=$("$bin/pqlink" "${line[@]}" "$@" read 256 4 54 --repeat "$n")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  local median; median=$(sed -E 's/.*median ([0-9.]+).*/\1/' <<<"$summary")
  printf '%-28s %s\n' "$label" "$summary"
  printf '%-28s median %.1f us, %.2f x wire time (%.3f ms)\n' "" "$(awk -v m="$median" 'BEGIN{print m*1000}')" \
    "$(awk -v m="$median" -v w="$wire_ms" 'BEGIN{print m/w}')" "$wire_ms"
}

run "pty, unpaced" --pty -- --baud 115200
run "tcp, unpaced" --tcp 0 -- 
run "pty, paced 115200" --pty --baud 115200 -- --baud 115200
run "tcp, paced 115200" --tcp 0 --baud 115200 --
