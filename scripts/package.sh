#!/usr/bin/env bash
# Builds the Debian package build/pqdesk_<version>_amd64.deb: installs what is
# needed, builds what the package holds in the release build folder, and packs
# it with cpack (its dependencies come from the programs, by dpkg-shlibdeps).
#   scripts/package.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/release}"

bash "$here/scripts/install-deps.sh"
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPQ_WERROR=ON
cmake --build "$build" -j"$(nproc)" --target package_contents

work="$build/packages"
rm -rf "$work"
(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb="$(find "$work" -maxdepth 1 -name 'pqdesk_*.deb' -print -quit)"
[ -n "$deb" ] || { echo "package: cpack made no package" >&2; exit 1; }
mv -f "$deb" "$here/build/"
echo "package: $here/build/$(basename "$deb")"
