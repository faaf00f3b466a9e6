#!/usr/bin/env bash
# The payment window's and the sheets browser's figures (bench_payment),
# each timed as a whole process beside the same statements run by the
# database's own shell, on SQLite and PostgreSQL.
#   bench/run-payment-table.sh TIMER BUILD_DIR
# TIMER times "TIMER --vs 'B' -- A" pairs (for instance a wrapper over
# /usr/bin/time). BENCH_DIR (default /tmp/payment-bench), BENCH_PG_PORT
# (54340), BENCH_FIGURES and BENCH_DATABASES (sqlite pg) as in
# run-ledger-table.sh; BENCH_LINES (5000000) the size of the large
# institution's data they run on, the fill every benchmark shares.
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/payment-bench}
port=${BENCH_PG_PORT:-54340}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"

lines=${BENCH_LINES:-5000000}
filled "$build/bench/bench_payment" "institution_$lines" "$lines"
for f in pending-cash pending-bank pending-dept sheet confirm; do
    if wanted "$f"; then pair "$build/bench/bench_payment" "institution_$lines" "$f"; fi
done
