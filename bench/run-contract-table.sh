#!/usr/bin/env bash
# Opening a stored contract in the filing window (bench_contract_filing),
# timed as a whole process beside the same statements run by the database's
# own shell, on SQLite and PostgreSQL.
#   bench/run-contract-table.sh TIMER BUILD_DIR
# TIMER, BENCH_DIR (default /tmp/contract-bench), BENCH_PG_PORT (54340),
# BENCH_FIGURES, BENCH_DATABASES and BENCH_LINES as in run-payment-table.sh.
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/contract-bench}
port=${BENCH_PG_PORT:-54340}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"

# A copy of a large institution filled before (same size) may be put at
# $dir/bench_contract_$lines.db: the fill then only adds the contracts.
lines=${BENCH_LINES:-5000000}
name=bench_contract_$lines
tool=$build/bench/bench_contract_filing
filled "$tool" "$name" "$lines"
[ ! -s "$dir/$name.db" ] || "$tool" "sqlite:$dir/$name.db" fill "$lines"
for f in open open-list; do
    if wanted "$f"; then pair "$tool" "$name" "$f"; fi
done
