#!/usr/bin/env bash
# The window figures (bench_windows) on the large institution's data (the
# fill every benchmark shares, bench/fill/InstitutionFill.h) of each size:
# the payment window's 刷新, the running report shown for a month and
# opened from the menu, and the annual plan window showing a year's plan,
# on SQLite and PostgreSQL. Each figure is given in process (its first run,
# then the minimum and median of the runs after it, the window open) and
# as a whole process beside the window's statements run by the database's
# own shell.
#   bench/run-windows-table.sh TIMER BUILD_DIR [SIZES...]
# TIMER times "TIMER --vs 'B' -- A" pairs (for instance a wrapper over
# /usr/bin/time). SIZES are reimbursement lines (default 5000000).
# BENCH_DIR (default /tmp/windows-bench), BENCH_PG_PORT (54340),
# BENCH_FIGURES (payment report plan report-open), BENCH_DATABASES (sqlite
# pg) as in run-ledger-table.sh, and BENCH_RUNS (runs in process, default 9).
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd); shift 2
sizes=("$@")
[ $# -eq 0 ] && sizes=(5000000)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/windows-bench}
port=${BENCH_PG_PORT:-54340}
runs=${BENCH_RUNS:-9}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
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

for n in "${sizes[@]}"; do
    filled "$bw" "institution_$n" "$n"
    for f in payment report plan report-open; do
        wanted "$f" || continue
        in_process "institution_$n" "$f"
        pair "$bw" "institution_$n" "$f"
    done
done
