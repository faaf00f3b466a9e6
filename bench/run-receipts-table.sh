#!/usr/bin/env bash
# The bill stock and the receipt windows' lists (bench_contract_receipts),
# timed as a whole process beside the same statements run by the database's
# own shell, on SQLite and PostgreSQL.
#   bench/run-receipts-table.sh TIMER BUILD_DIR
# TIMER, BENCH_DIR (default /tmp/receipts-bench), BENCH_PG_PORT (54340),
# BENCH_FIGURES, BENCH_DATABASES and BENCH_LINES as in run-payment-table.sh.
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/receipts-bench}
port=${BENCH_PG_PORT:-54340}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"

# A copy of a large institution filled before (same size) may be put at
# $dir/bench_receipts_$lines.db: the fill then only adds the bill stock and
# the receipt contracts.
lines=${BENCH_LINES:-5000000}
name=bench_receipts_$lines
tool=$build/bench/bench_contract_receipts
filled "$tool" "$name" "$lines"
for f in books bills contracts; do
    if wanted "$f"; then pair "$tool" "$name" "$f"; fi
done
