#!/usr/bin/env bash
# The window figures (bench_windows): the payment window's 刷新 on
# bench_payment's fill, the running report and the annual plan window (a
# year's report or plan shown, and each window opened from the menu) on
# ledger_bench's fill of each size, on SQLite and PostgreSQL. Each figure
# is given in process (its first run, then the minimum and median of the
# runs after it, the window open) and as a whole process beside the
# window's statements run by the database's own shell.
#   bench/run-windows-table.sh TIMER BUILD_DIR [SIZES...]
# TIMER times "TIMER --vs 'B' -- A" pairs (for instance a wrapper over
# /usr/bin/time). SIZES are ledger_bench's line counts (default 100000).
# BENCH_DIR (default /tmp/windows-bench), BENCH_PG_PORT (54340),
# BENCH_FIGURES (payment report plan report-open plan-open), BENCH_DATABASES (sqlite pg) and
# BENCH_RUNS (runs in process, default 9) as in run-ledger-table.sh.
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd); shift 2
sizes=("$@")
[ $# -eq 0 ] && sizes=(100000)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/windows-bench}
port=${BENCH_PG_PORT:-54340}
runs=${BENCH_RUNS:-9}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
figures=" ${BENCH_FIGURES:-payment report plan report-open plan-open} "
source "$here/bench/pairs.sh"
export QT_QPA_PLATFORM=offscreen
bw=$build/bench/bench_windows

# in_process NAME FIGURE: the first run, then min and median of the others.
in_process() {
    local name=$1 f=$2 db conn
    for db in "${databases[@]}"; do
        if [ "$db" = sqlite ]; then conn="sqlite:$dir/$name.db"; else conn="pg:127.0.0.1:$port/$name"; fi
        echo "== $name, $f, $db, in process ($runs runs)"
        local out times rest
        out=$("$bw" "$conn" run "$f" "$runs" 2>&1 >/dev/null)
        times=$(awk -v f="$f:" '$1 == f { print $2 }' <<<"$out")
        rest=$(tail -n +2 <<<"$times" | sort -n)
        echo "  first $(head -n 1 <<<"$times") ms; then min $(head -n 1 <<<"$rest") ms," \
            "median $(awk '{ a[NR] = $1 } END { print NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }' <<<"$rest") ms;" \
            "$(grep '^  rows:' <<<"$out" | tail -n 1)"
    done
}

if [[ "$figures" == *" payment "* ]]; then
    filled "$build/bench/bench_payment" payment
    in_process payment payment
    pair "$bw" payment payment
fi
for n in "${sizes[@]}"; do
    filled "$build/bench/ledger_bench" "lines_$n" "$n"
    for f in report plan report-open plan-open; do
        [[ "$figures" == *" $f "* ]] || continue
        in_process "lines_$n" "$f"
        pair "$bw" "lines_$n" "$f"
    done
done
