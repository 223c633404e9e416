#!/usr/bin/env bash
# Builds the libFuzzer programs (clang, address and undefined-behaviour
# sanitizers) apart from the normal build and runs each for SECONDS (default
# 600), one after another, under nice. The working corpus grows in
# build/fuzz/corpus/<target>, starting from tests/fuzz/corpus and
# tests/fuzz/regressions; findings land in build/fuzz/findings/<target>.
#   scripts/fuzz.sh [SECONDS] [TARGET...]    targets: reply vts records params journal
# A finding is fixed, then its input kept in tests/fuzz/regressions/<target>/
# (the fuzz_replay test replays it in every build).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${PQ_FUZZ_BUILD:-$here/build/fuzz}"
seconds="${1:-600}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(reply vts records params journal)

if ! command -v clang++-14 >/dev/null || ! dpkg -s libclang-rt-14-dev >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y --no-install-recommends clang-14 libclang-rt-14-dev
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$here/tests/fuzz/libfuzzer" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 "${launcher[@]}" >/dev/null
nice -n 19 cmake --build "$out" -j"${PQ_FUZZ_JOBS:-2}"

max_len() {
  case "$1" in
    reply) echo 1024 ;;
    records) echo 4096 ;;
    vts) echo 16384 ;;
    journal) echo 65536 ;;  # a journal file of a few pages
    *) echo 4096 ;;
  esac
}

status=0
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t" "$out/findings/$t" "$out/logs" "$here/tests/fuzz/regressions/$t"
  echo "== fuzz $t for ${seconds}s (log: $out/logs/$t.log)"
  if ! nice -n 19 "$out/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$(max_len "$t")" -print_final_stats=1 -artifact_prefix="$out/findings/$t/" \
      "$out/corpus/$t" "$here/tests/fuzz/corpus/$t" "$here/tests/fuzz/regressions/$t" \
      >"$out/logs/$t.log" 2>&1; then
    echo "   FINDING: see $out/logs/$t.log and $out/findings/$t/"
    status=1
  fi
  grep -E "^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE)" "$out/logs/$t.log" | tail -n 1 || true
  echo "   corpus: $(find "$out/corpus/$t" -type f | wc -l) inputs"
done
exit $status
