#!/usr/bin/env bash
# Builds the GUI-free parts with ThreadSanitizer and runs the tests whose
# threads share state through the standard library's threads, mutexes and
# condition variables (which the sanitizer sees): scripts/tsan.sh [DIR]
#   sim_fault_test         fault switches flipped from another thread while the instrument answers
#   link_serial_cycle_test the serial port's idle closer thread beside the link's requests
#   link_tcp_cycle_test    the request cycle against a TCP peer answering from its own thread
# A data race fails the run (halt_on_error). Tests whose threads meet through
# Qt's event queue are left out: Qt itself is not built with the sanitizer,
# so it cannot see their synchronisation and would report races that are none.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$here/build/tsan}"
tests=(sim_fault_test link_serial_cycle_test link_tcp_cycle_test)

cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPQ_TSAN=ON \
  -DPQ_BUILD_BENCH=OFF -DPQ_WERROR=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  ${PQ_CMAKE_OPTIONS:-}
cmake --build "$dir" -j"${PQ_JOBS:-$(nproc)}" --target pqsim "${tests[@]}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
regex="^($(IFS='|'; echo "${tests[*]}"))\$"
(cd "$dir" && ctest --output-on-failure -R "$regex" --timeout 900)
