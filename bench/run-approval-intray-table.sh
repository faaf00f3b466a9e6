#!/usr/bin/env bash
# The approval in-tray of an approver holding two posts (E0007) among the
# approval steps of a large institution (bench/fill/InstitutionFill.h with
# the routes' later steps over 5,000 posts, bench/fill/ApprovalFill.h): the
# in-tray statement (bench_reimbursement_queries in-tray) as a whole process
# beside the same statement run by the database's own shell, then, in
# process, the statement and the 报销审批处理 window opened from the menu
# for E0007 (bench_windows open:Frm报销审批处理@E0007), offscreen and, when
# DISPLAY names an X display, painted on it: the first run, then the
# minimum and median of the runs after it.
#   bench/run-approval-intray-table.sh TIMER BUILD_DIR [LINES]
# TIMER times "TIMER --vs 'B' -- A" pairs. LINES (default 5000000) sizes the
# fill. BENCH_DIR (default /tmp/intray-bench), BENCH_PG_PORT (54340),
# BENCH_DATABASES (sqlite pg) and BENCH_RUNS (runs in process, default 15)
# as in the other table scripts.
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd)
lines=${3:-5000000}
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/intray-bench}
port=${BENCH_PG_PORT:-54340}
runs=${BENCH_RUNS:-15}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"
queries=$build/bench/bench_reimbursement_queries
windows=$build/bench/bench_windows
name=institution_$lines

# summary LABEL: the first of the times read on stdin, then min and median
# of the others.
summary() {
    local times rest
    times=$(cat)
    rest=$(tail -n +2 <<<"$times" | sort -n)
    echo "  $1: first $(head -n 1 <<<"$times") ms; then min $(head -n 1 <<<"$rest") ms," \
        "median $(awk '{ a[NR] = $1 } END { print NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }' <<<"$rest") ms"
}

filled "$queries" "$name" "$lines"
pair "$queries" "$name" in-tray
platforms=(offscreen)
[ -n "${DISPLAY:-}" ] && platforms+=(xcb)
for db in "${databases[@]}"; do
    if [ "$db" = sqlite ]; then conn="sqlite:$dir/$name.db"; else conn="pg:127.0.0.1:$port/$name"; fi
    echo "== $name, in process, $db ($runs runs)"
    "$queries" "$conn" run in-tray "$runs" 2>&1 >/dev/null | awk '$1 == "in-tray:" { print $2 }' | summary "in-tray statement"
    for platform in "${platforms[@]}"; do
        QT_QPA_PLATFORM=$platform "$windows" "$conn" run "open:Frm报销审批处理@E0007" "$runs" 2>&1 >/dev/null |
            awk '$1 == "open:" { print $2 }' | summary "报销审批处理 opened, $platform"
    done
done
