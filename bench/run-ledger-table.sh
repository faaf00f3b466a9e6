#!/usr/bin/env bash
# The benchmark tables: every figure timed as a whole process beside the
# same statements run by the database's own shell, on SQLite and PostgreSQL.
#   bench/run-ledger-table.sh TIMER BUILD_DIR [SIZES...]
# TIMER is a command that times "TIMER --vs 'B' -- A" pairs (for instance a
# wrapper over /usr/bin/time). For each size (reimbursement lines, default
# 100000 1000000 5000000) of the large institution's data (the fill every
# benchmark shares, bench/fill/InstitutionFill.h): the funds running report
# (each list and the whole, for December and June), the annual plan's open
# (also 41 times in one process against once, to compare the databases
# without their start), the approval in-tray, the first review's balance
# checks, the entry window's list and funds, saving a form of seven lines
# and numbering twenty vouchers; then, on the largest size, the fund usage
# report and the receipt window's fund pick (bench_fund_usage), and the
# reimbursement queries (bench_reimbursement_queries).
# A throw-away PostgreSQL is started on port 54340 (BENCH_PG_PORT) if none
# answers there; the SQLite files and the filled databases are kept in
# $BENCH_DIR (default /tmp/ledger-bench) so that a second run skips the fill.
# BENCH_FIGURES and BENCH_DATABASES (sqlite pg) narrow what is timed.
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd); shift 2
sizes=("$@")
[ $# -eq 0 ] && sizes=(100000 1000000 5000000)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/ledger-bench}
port=${BENCH_PG_PORT:-54340}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"

for n in "${sizes[@]}"; do
    filled "$build/bench/ledger_bench" "institution_$n" "$n"
    for f in school special projects report report-june plan intray balance-school balance-special balance-research entry-list entry-funds save vouchers; do
        if wanted "$f"; then pair "$build/bench/ledger_bench" "institution_$n" "$f"; fi
    done
done

# The plan opens in a program whose connection is open already: 41 opens in
# one process, PostgreSQL against SQLite, and each against one open (the
# difference is 40 opens without the start).
if [ "${#databases[@]}" -eq 2 ] && wanted plan; then
    lb=$build/bench/ledger_bench
    for n in "${sizes[@]}"; do
        echo "== institution_$n, plan open x41 in one process, PostgreSQL (A) against SQLite (B)"; uptime
        $timer --vs "$lb sqlite:$dir/institution_$n.db run plan 41" -- "$lb" "pg:127.0.0.1:$port/institution_$n" run plan 41
        for c in "sqlite:$dir/institution_$n.db" "pg:127.0.0.1:$port/institution_$n"; do
            echo "== institution_$n, plan open x41 (A) against x1 (B), $c"
            $timer --vs "$lb $c run plan 1" -- "$lb" "$c" run plan 41
        done
    done
fi
# The usage report and the queries on the largest size's data.
big=${sizes[${#sizes[@]}-1]}
for f in usage lines pick; do
    if wanted "$f"; then pair "$build/bench/bench_fund_usage" "institution_$big" "$f"; fi
done
for f in status paid-cash paid-bank; do
    if wanted "$f"; then pair "$build/bench/bench_reimbursement_queries" "institution_$big" "$f"; fi
done
