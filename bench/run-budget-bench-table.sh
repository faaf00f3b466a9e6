#!/usr/bin/env bash
# The execution status and execution report benchmarks: each figure of
# bench_budget_status (activation, one plan's readers, the run, a click with
# its chart) and bench_budget_report (opening, a run of a 300-line and of a
# 2,000-line plan, that plan's query and formula pass alone) timed as a
# whole process beside the same statements run by the database's own shell,
# on SQLite and PostgreSQL, on one database both read
# (bench/fill/BudgetExecutionFill.h, analysisSizes()).
#   bench/run-budget-bench-table.sh TIMER BUILD_DIR
# TIMER times "TIMER --vs 'B' -- A" pairs. A throw-away PostgreSQL is
# started on port 54340 (BENCH_PG_PORT) if none answers there; the filled
# databases (bench_budget_analysis) are kept in $BENCH_DIR (default
# /tmp/budget-bench) and on that server, so that a second run skips the fill.
# BENCH_FIGURES and BENCH_DATABASES (sqlite pg) narrow what is timed.
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/budget-bench}
port=${BENCH_PG_PORT:-54340}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"

# inproc TOOL NAME FIGURE: the figure's own time inside one process, run
# seven times after the window or the lines are set up: min and median of
# the last six (the first warms the caches).
inproc() {
    local tool=$1 name=$2 f=$3 db conn
    for db in "${databases[@]}"; do
        if [ "$db" = sqlite ]; then conn="sqlite:$dir/$name.db"; else conn="pg:127.0.0.1:$port/$name"; fi
        "$tool" "$conn" run "$f" 7 2>&1 >/dev/null | sed -n "s/^$f: \([0-9.]*\) ms$/\1/p" | tail -n 6 | sort -n |
            awk -v f="$f" -v db="$db" '{ v[NR] = $1 } END { printf "%s, %s, in process: min %.1f ms, median %.1f ms\n", f, db, v[1], (v[3] + v[4]) / 2 }'
    done
}

status="$build/bench/bench_budget_status"
report="$build/bench/bench_budget_report"
filled "$status" bench_budget_analysis
for f in activate readers run click; do
    if wanted "$f"; then inproc "$status" bench_budget_analysis "$f"; pair "$status" bench_budget_analysis "$f"; fi
done
for f in open run300 run2000 query2000 formulas2000; do
    if wanted "$f"; then inproc "$report" bench_budget_analysis "$f"; fi
done
# The formula pass reads nothing: no shell beside it.
for f in open run300 run2000 query2000; do
    if wanted "$f"; then pair "$report" bench_budget_analysis "$f"; fi
done
