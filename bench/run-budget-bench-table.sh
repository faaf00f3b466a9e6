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

# conn DB NAME: the connection argument of the tools.
conn() {
    if [ "$1" = sqlite ]; then echo "sqlite:$dir/$2.db"; else echo "pg:127.0.0.1:$port/$2"; fi
}

# inproc TOOL NAME FIGURE: the figure's own time inside one process, run
# seven times after the window or the lines are set up: the first (cold:
# the process's first statements and paint) and min and median of the
# other six (warm).
inproc() {
    local tool=$1 name=$2 f=$3 db times
    for db in "${databases[@]}"; do
        times=$("$tool" "$(conn "$db" "$name")" run "$f" 7 2>&1 >/dev/null | sed -n "s/^$f: \([0-9.]*\) ms$/\1/p")
        { head -n 1 <<<"$times"; tail -n +2 <<<"$times" | sort -n; } |
            awk -v f="$f" -v db="$db" '{ v[NR] = $1 } END {
                printf "%s, %s, in process: first %.1f ms; warm min %.1f ms, median %.1f ms\n", f, db, v[1], v[2], (v[4] + v[5]) / 2 }'
    done
}

# shellwarm TOOL NAME FIGURE: the same statements in the database's own
# shell, once and seven times over in one session: a warm repeat's cost is
# the difference over six.
shellwarm() {
    local tool=$1 name=$2 f=$3 db n one seven cmd
    for db in "${databases[@]}"; do
        for n in 1 7; do
            "$tool" "$(conn "$db" "$name")" sql "$f" "$n" >"$dir/$f-$name-x$n.$db.sql" 2>/dev/null
            if [ "$db" = sqlite ]; then
                cmd="sqlite3 $dir/$name.db '.read $dir/$f-$name-x$n.$db.sql'"
            else
                cmd="psql -h 127.0.0.1 -p $port -U postgres -d $name -q -o /dev/null -f $dir/$f-$name-x$n.$db.sql"
            fi
            local median
            median=$($timer -n 5 -- sh -c "$cmd >/dev/null" 2>&1 | awk '/^A wall s/ { print $5; exit }')
            if [ "$n" = 1 ]; then one=$median; else seven=$median; fi
        done
        awk -v f="$f" -v db="$db" -v one="$one" -v seven="$seven" 'BEGIN {
            printf "%s, %s, shell: once %.0f ms (whole process); warm repeat %.1f ms\n", f, db, one * 1000, (seven - one) * 1000 / 6 }'
    done
}

# figure TOOL FIGURE: all three views of one figure.
figure() {
    inproc "$1" bench_budget_analysis "$2"
    shellwarm "$1" bench_budget_analysis "$2"
    pair "$1" bench_budget_analysis "$2"
}

status="$build/bench/bench_budget_status"
report="$build/bench/bench_budget_report"
filled "$status" bench_budget_analysis
for f in activate readers run click; do
    if wanted "$f"; then figure "$status" "$f"; fi
done
for f in open run300 run2000 query300 query2000; do
    if wanted "$f"; then figure "$report" "$f"; fi
done
# The formula pass reads nothing: timed in the process alone.
if wanted formulas2000; then inproc "$report" bench_budget_analysis formulas2000; fi
