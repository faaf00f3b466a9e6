#!/usr/bin/env bash
# Installs, builds and runs every test on SQLite and on PostgreSQL.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen

echo "== tests on SQLite"
(cd build && ctest --output-on-failure -j "$(nproc)")

pgdir=$(mktemp -d /tmp/tessaly-pg.XXXXXX)
port=${TESSALY_PG_PORT:-54329}
trap 'bash scripts/pg-cluster.sh stop "$pgdir"' EXIT
bash scripts/pg-cluster.sh start "$pgdir" "$port"
echo "== tests on PostgreSQL"
(cd build && TESSALY_TEST_PG="127.0.0.1:$port" TESSALY_TEST_PG_USER=postgres ctest --output-on-failure -j "$(nproc)")
