#!/usr/bin/env bash
# The record download against pqsim on a pseudo-terminal paced at 115200 baud,
# one page of each layout by default, as a ratio
# - to the wire time of every byte at 115200 baud (requests and replies, as
#   pqsim paces them), and
# - to the time the replies actually took to come back (from each request
#   written to its reply read, from pqlink's trace): what is left is the
#   download's own time between requests (decoding, the list, the next frame).
# Usage: bench/records/download_wire.sh BIN_DIR [SMALL_RECORDS] [LARGE_RECORDS]
set -euo pipefail
bin="${1:?bin dir}"
small="${2:-1170}"
large="${3:-239}"
baud=115200
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # layout records
  local layout="$1" records="$2"
  local fifo="$work/fifo"; mkfifo "$fifo"
  "$bin/pqsim" --pty --baud "$baud" --layout "$layout" --records "$records" > "$fifo" & local pid=$!
  local device; read -r device < "$fifo"; rm -f "$fifo"
  "$bin/pqlink" --serial "$device" --baud "$baud" --no-journal --trace records --export "$work/list.csv" \
    > /dev/null 2> "$work/trace.txt"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  local elapsed; elapsed=$(sed -nE 's/.*耗时:([0-9.e+-]+).*/\1/p' "$work/trace.txt")
  # Trace lines: "HH:mm:ss.zzz >> #id HEX..." (sent) and "... << #id HEX..." (received).
  awk -v l="$layout" -v r="$records" -v e="$elapsed" -v baud="$baud" '
    function ms(t,  a) { split(t, a, ":"); return (a[1] * 3600 + a[2] * 60 + a[3]) * 1000 }
    $2 == ">>" { sent[$3] = ms($1); bytes += NF - 3 }
    $2 == "<<" { bytes += NF - 3; if ($3 in sent) waited += ms($1) - sent[$3] }
    END {
      wire = bytes * 10 / baud
      printf "%-6s %5d records: %7d bytes, wire %.3f s, replies took %.3f s, download %.3f s: %.3f x wire time, %.4f x reply time\n",
        l, r, bytes, wire, waited / 1000, e, e / wire, e / (waited / 1000) }' "$work/trace.txt"
}

run small "$small"
run large "$large"
