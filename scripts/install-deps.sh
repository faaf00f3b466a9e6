#!/usr/bin/env bash
# Installs the Debian packages that the program needs to build and run
# (`install-deps.sh program`), or those and what the tests and benchmarks
# need besides (no argument). Safe to run again: apt skips what is already
# there.
set -euo pipefail
PROGRAM=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6opengl6-dev
  libgl-dev
  libxlsxwriter-dev libzip-dev libsodium-dev libsqlite3-dev libpq-dev
  qt6-translations-l10n fonts-noto-cjk
  sqlite3 libboost-dev
)
TESTS=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  postgresql postgresql-client
  xvfb xauth x11-apps xdotool imagemagick poppler-utils unzip
)
PACKAGES=("${PROGRAM[@]}")
[ "${1:-all}" = program ] || PACKAGES+=("${TESTS[@]}")
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
