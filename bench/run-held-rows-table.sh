#!/usr/bin/env bash
# What the check of held rows costs the writes: each figure timed with the
# check (as the program runs) beside the same figure without it
# (BENCH_UNCHECKED_ROWS=1), in turn, on the large institution's data:
# a warm save (one row of the annual plan), the annual plan's save of its
# 10,000 rows, and the cashier's confirmation of 200 and of 500 forms.
#   bench/run-held-rows-table.sh TIMER BUILD_DIR
# TIMER times "TIMER --vs 'B' -- A" pairs (A: checked, B: unchecked).
# BENCH_DIR (default /tmp/payment-bench, shared with the payment table),
# BENCH_PG_PORT (54340), BENCH_DATABASES (sqlite pg), BENCH_LINES (5000000),
# BENCH_TIMES (runs of the figure in one process, 3).
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/payment-bench}
port=${BENCH_PG_PORT:-54340}
times=${BENCH_TIMES:-3}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"

lines=${BENCH_LINES:-5000000}
name="institution_$lines"
filled "$build/bench/bench_payment" "$name" "$lines"
for db in "${databases[@]}"; do
    if [ "$db" = sqlite ]; then conn="sqlite:$dir/$name.db"; else conn="pg:127.0.0.1:$port/$name"; fi
    "$build/bench/bench_annual_plan" "$conn" fill "$lines"
    for run in "bench_annual_plan save-one" "bench_annual_plan save-all" "bench_payment confirm200" "bench_payment confirm"; do
        read -r tool f <<<"$run"
        wanted "$f" || continue
        echo "== $name, $f, $db (A: checked, B: unchecked)"; uptime
        $timer --vs "env BENCH_UNCHECKED_ROWS=1 $build/bench/$tool $conn run $f $times" -- \
            "$build/bench/$tool" "$conn" run "$f" "$times"
    done
done
