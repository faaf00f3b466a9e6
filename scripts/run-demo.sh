#!/usr/bin/env bash
# Installs what the program needs, builds the program and the admin tool
# (nothing else: the tests are built by scripts/test.sh), creates the demo
# database (embedded SQLite) with its settings, and starts the program on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh program
bash scripts/build.sh tessaly tessaly-admin
mkdir -p demo
if [ ! -f demo/tessaly.db ]; then
  build/src/admin/tessaly-admin init --sqlite demo/tessaly.db
  build/src/admin/tessaly-admin demo --sqlite demo/tessaly.db
else
  # A database left by an earlier build is brought up to this build's structure.
  build/src/admin/tessaly-admin upgrade --sqlite demo/tessaly.db
fi
build/src/admin/tessaly-admin settings --sqlite demo/tessaly.db
exec build/src/app/tessaly "$@"
