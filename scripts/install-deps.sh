#!/usr/bin/env bash
# Installs what pqdesk needs to build, run and test on Debian 12 (as root).
# Skips apt entirely when everything is there already.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  zlib1g-dev qt6-base-dev qt6-base-dev-tools qt6-l10n-tools qt6-serialport-dev qt6-svg-dev libgl-dev libxkbcommon-dev
  libqcustomplot-dev libxlsxwriter-dev libsqlite3-dev
  googletest libgtest-dev libbenchmark-dev influxdb
  xvfb xauth fonts-noto-cjk socat mbpoll poppler-utils
  python3 python3-numpy python3-xlrd python3-openpyxl python3-pymodbus python3-serial python3-serial-asyncio
  dpkg-dev desktop-file-utils appstream lintian
  libmodbus-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
