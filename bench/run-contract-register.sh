#!/usr/bin/env bash
# The contract register's list under each filter (bench_contract_register),
# timed as a whole process beside the same statements run by the database's
# own shell, on SQLite and PostgreSQL.
#   bench/run-contract-register.sh TIMER BUILD_DIR
# TIMER, BENCH_DIR (default /tmp/contract-register-bench), BENCH_PG_PORT
# (54340), BENCH_FIGURES, BENCH_DATABASES and BENCH_LINES as in
# run-payment-table.sh; BENCH_LINES=0 fills the contracts alone.
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/contract-register-bench}
port=${BENCH_PG_PORT:-54340}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"

lines=${BENCH_LINES:-5000000}
tool=$build/bench/bench_contract_register
# The contracts go onto the institution's data every benchmark shares (a
# database filled by another benchmark gets them here); with LINES 0 into a
# database of their own.
name=institution_$lines
[ "$lines" = 0 ] && name=bench_register_0
filled "$tool" "$name" "$lines"
for db in "${databases[@]}"; do
    if [ "$db" = sqlite ]; then "$tool" "sqlite:$dir/$name.db" fill "$lines"
    else "$tool" "pg:127.0.0.1:$port/$name" fill "$lines"; fi
done
for f in in-force pay-due receive-due running-out ended expired signing all company-all; do
    if wanted "$f"; then pair "$tool" "$name" "$f"; fi
done
