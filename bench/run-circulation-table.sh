#!/usr/bin/env bash
# The countersign in-tray and its answers (bench_contract_circulation),
# timed as a whole process beside the same statements run by the database's
# own shell, on SQLite and PostgreSQL.
#   bench/run-circulation-table.sh TIMER BUILD_DIR
# TIMER, BENCH_DIR (default /tmp/circulation-bench), BENCH_PG_PORT (54340),
# BENCH_FIGURES, BENCH_DATABASES and BENCH_LINES as in run-payment-table.sh.
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/circulation-bench}
port=${BENCH_PG_PORT:-54340}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"

# A copy of a large institution filled before (same size) may be put at
# $dir/bench_circulation_$lines.db: the fill then adds the contracts and
# their circulation.
lines=${BENCH_LINES:-5000000}
name=bench_circulation_$lines
tool=$build/bench/bench_contract_circulation
filled "$tool" "$name" "$lines"
for f in intray answer answer-ending; do
    if wanted "$f"; then pair "$tool" "$name" "$f"; fi
done
