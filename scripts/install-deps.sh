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
  sqlite3 libgmp-dev
)
TESTS=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
  postgresql postgresql-client
  xvfb xauth x11-apps xdotool imagemagick poppler-utils unzip python3
)
PACKAGES=("${PROGRAM[@]}")
[ "${1:-all}" = program ] || PACKAGES+=("${TESTS[@]}")
# One query for all of them: a query per package cost seconds on every run.
declare -A installed=()
while read -r name want _ state; do
  [ "$want" = install ] && [ "$state" = installed ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
