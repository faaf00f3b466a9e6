#!/usr/bin/env bash
# The department plan benchmarks: each figure of bench_dept_plans (a post's
# list of plans waiting for it, a 300-line plan with its approvals, two
# 300-line plans compared) timed as a whole process beside the same
# statements run by the database's own shell, on SQLite and PostgreSQL, on
# the department plans of a large institution (bench/fill/DeptPlanFill.h).
#   bench/run-dept-plans-table.sh TIMER BUILD_DIR
# TIMER times "TIMER --vs 'B' -- A" pairs. A throw-away PostgreSQL is
# started on port 54340 (BENCH_PG_PORT) if none answers there; the filled
# databases (bench_dplan) are kept in $BENCH_DIR (default /tmp/dplan-bench)
# and on that server, so that a second run skips the fill.
# BENCH_FIGURES and BENCH_DATABASES (sqlite pg) narrow what is timed.
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/dplan-bench}
port=${BENCH_PG_PORT:-54340}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"

filled "$build/bench/bench_dept_plans" bench_dplan
for f in pending plan compare; do
    if wanted "$f"; then pair "$build/bench/bench_dept_plans" bench_dplan "$f"; fi
done
