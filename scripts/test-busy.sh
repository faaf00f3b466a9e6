#!/usr/bin/env bash
# Runs every test on SQLite and on PostgreSQL (scripts/test.sh) while every
# core is busy with another program: one busy loop a core, at the tests' own
# priority, until the run ends. No test may time its work, so the suite
# passes on a machine whose every core is taken.
set -euo pipefail
cd "$(dirname "$0")/.."
loops=()
trap 'kill "${loops[@]}" 2>/dev/null || true' EXIT
for _ in $(seq "$(nproc)"); do
  sh -c 'while :; do :; done' &
  loops+=($!)
done
echo "== $(nproc) busy loops: ${loops[*]}"
bash scripts/test.sh
