#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test twice: a normal
# -Werror build, then an AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${PQ_BUILD_ROOT:-$here/build}"

bash "$here/scripts/install-deps.sh"

echo "== build: release with warnings as errors"
# Without debug information: it is a third of the compile time and nobody
# debugs this build (the sanitizer build below keeps line tables).
bash "$here/scripts/build.sh" "$out/release" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
echo "== tests: release"
(cd "$out/release" && ctest --output-on-failure -j2 --timeout 600)

echo "== build: address and undefined-behaviour sanitizers"
# Warnings are held to -Werror by the release build; with the sanitizers'
# instrumentation GCC reports array bounds it cannot prove (false positives).
# Line tables (-g1) are all the reports' stack traces need.
bash "$here/scripts/build.sh" "$out/asan" -DPQ_SANITIZE=ON -DPQ_BUILD_BENCH=OFF -DPQ_WERROR=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1"
echo "== tests: sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$out/asan" && ctest --output-on-failure -j2 --timeout 900)
