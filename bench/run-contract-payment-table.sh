#!/usr/bin/env bash
# Contract payment and the affairs dashboard (bench_contract_payment), timed
# as a whole process beside the same statements run by the database's own
# shell, on SQLite and PostgreSQL.
#   bench/run-contract-payment-table.sh TIMER BUILD_DIR
# TIMER, BENCH_DIR (default /tmp/contract-payment-bench), BENCH_PG_PORT
# (54340), BENCH_FIGURES, BENCH_DATABASES and BENCH_LINES as in
# run-payment-table.sh. A copy of the institution with contracts filled
# before may be put at $dir/bench_contract_payment_$lines.db.
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/contract-payment-bench}
port=${BENCH_PG_PORT:-54340}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"

lines=${BENCH_LINES:-5000000}
name=bench_contract_payment_$lines
contracts=$build/bench/bench_contract_filing
tool=$build/bench/bench_contract_payment
# The contracts first, then the payments, on each database.
filled "$contracts" "$name" "$lines"
for db in "${databases[@]}"; do
    if [ "$db" = sqlite ]; then conn="sqlite:$dir/$name.db"; else conn="pg:127.0.0.1:$port/$name"; fi
    "$contracts" "$conn" fill "$lines"
    "$tool" "$conn" fill
done
for f in dashboard list-due list-expiring plan history budget pay100; do
    if wanted "$f"; then pair "$tool" "$name" "$f"; fi
done
