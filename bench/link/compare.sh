#!/usr/bin/env bash
# pqlink against the reference master (reference_master.cpp) on the same
# virtual instrument over a pseudo-terminal, paced at 115200 baud and
# unpaced: total time of N live reads (54 registers from 256) each, and the
# polls per second of "pqlink patrol --delay 0" against the reference's
# read rate. Rounds alternate the two masters; the best time of each counts.
# Usage: bench/link/compare.sh BIN_DIR [N_PACED] [N_UNPACED] [ROUNDS]
set -euo pipefail
bin="${1:?bin dir}"
n_paced="${2:-1000}"
n_unpaced="${3:-20000}"
rounds="${4:-3}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
best() { tr ' ' '\n' | grep . | sort -g | head -1; }

start_sim() {  # pqsim args...; sets sim_pid and device
  mkfifo "$work/fifo"
  "$bin/pqsim" --pty "$@" > "$work/fifo" & sim_pid=$!
  read -r device < "$work/fifo"
  rm -f "$work/fifo"
}

compare() {  # label, n, pqsim args...
  local label="$1" n="$2"; shift 2
  start_sim "$@"
  local ref_times="" link_times="" patrol_times="" ref_medians="" link_medians=""
  for ((r = 0; r < rounds; r++)); do
    local t0 t1 summary
    t0=$(now); summary=$("$bin/bench_link_reference_master" "$device" 115200 "$n"); t1=$(now)
    ref_times+="$(elapsed "$t0" "$t1") "
    ref_medians+="$(sed -E 's/.*median ([0-9.]+).*/\1/' <<<"$summary") "
    t0=$(now); summary=$("$bin/pqlink" --serial "$device" --baud 115200 read 256 4 54 --repeat "$n"); t1=$(now)
    link_times+="$(elapsed "$t0" "$t1") "
    link_medians+="$(sed -E 's/.*median ([0-9.]+).*/\1/' <<<"$summary") "
    t0=$(now)
    "$bin/pqlink" --serial "$device" --baud 115200 --no-journal patrol --count "$n" --delay 0 --export "$work/patrol.csv" > /dev/null
    t1=$(now)
    patrol_times+="$(elapsed "$t0" "$t1") "
  done
  kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true
  local ref link patrol ref_median link_median
  ref=$(best <<<"$ref_times"); link=$(best <<<"$link_times"); patrol=$(best <<<"$patrol_times")
  ref_median=$(best <<<"$ref_medians"); link_median=$(best <<<"$link_medians")
  awk -v l="$label" -v n="$n" -v r="$ref" -v k="$link" -v p="$patrol" -v rm="$ref_median" \
      -v km="$link_median" 'BEGIN {
    printf "%s, %d reads (best of the rounds):\n", l, n
    printf "  reference master   %8.3f s  %9.1f reads/s   round trip median %.3f ms\n", r, n / r, rm
    printf "  pqlink read        %8.3f s  %9.1f reads/s   round trip median %.3f ms\n", k, n / k, km
    printf "                     %.3f x the reference time, %.3f x its median round trip\n", k / r, km / rm
    printf "  pqlink patrol      %8.3f s  %9.1f polls/s   %.3f x the reference read rate\n", p, n / p, (n / p) / (n / r)
  }'
}

compare "pty, paced at 115200 baud" "$n_paced" --baud 115200
compare "pty, unpaced" "$n_unpaced"
