#!/usr/bin/env bash
# The receipt and payment statistics of register contracts
# (bench_contract_plans), timed as a whole process beside the same
# statements run by the database's own shell, on SQLite and PostgreSQL.
#   bench/run-contract-plans-table.sh TIMER BUILD_DIR
# TIMER, BENCH_DIR (default /tmp/contract-plans-bench), BENCH_PG_PORT
# (54340), BENCH_FIGURES, BENCH_DATABASES and BENCH_LINES as in
# run-payment-table.sh.
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/contract-plans-bench}
port=${BENCH_PG_PORT:-54340}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"

# A copy of a large institution filled before (same size) may be put at
# $dir/bench_plans_$lines.db: the fill then only adds the older contracts.
lines=${BENCH_LINES:-5000000}
name=bench_plans_$lines
tool=$build/bench/bench_contract_plans
filled "$tool" "$name" "$lines"
[ ! -s "$dir/$name.db" ] || "$tool" "sqlite:$dir/$name.db" fill "$lines"
for f in year year-payment ten-years; do
    if wanted "$f"; then pair "$tool" "$name" "$f"; fi
done
