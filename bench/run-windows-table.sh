#!/usr/bin/env bash
# The window figures (bench_windows) on the large institution's data (the
# fill every benchmark shares, bench/fill/InstitutionFill.h, with the
# register contracts of bench/fill/ContractPlanFill.h) of each size: the
# payment window's 刷新, the running report shown for a month and opened
# from the menu, the annual plan window showing a year's plan, the
# contract register listing every department's contracts and one
# department's, and the contract statistics of a department's year, on SQLite and
# PostgreSQL, offscreen or, with BENCH_DISPLAY (:N), painted on that X
# display. Each figure is given in process (its first run,
# then the minimum and median of the runs after it, the window open) and
# as a whole process beside the window's statements run by the database's
# own shell.
#   bench/run-windows-table.sh TIMER BUILD_DIR [SIZES...]
# TIMER times "TIMER --vs 'B' -- A" pairs (for instance a wrapper over
# /usr/bin/time). SIZES are reimbursement lines (default 5000000).
# BENCH_DIR (default /tmp/windows-bench), BENCH_PG_PORT (54340),
# BENCH_FIGURES (payment report plan register register-department statistics
# report-open), BENCH_DATABASES (sqlite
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
if [ -n "${BENCH_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=xcb DISPLAY=$BENCH_DISPLAY
else
    export QT_QPA_PLATFORM=offscreen
fi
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
    # A database filled by another benchmark gets the register contracts.
    for db in "${databases[@]}"; do
        if [ "$db" = sqlite ]; then "$bw" "sqlite:$dir/institution_$n.db" fill "$n"
        else "$bw" "pg:127.0.0.1:$port/institution_$n" fill "$n"; fi
    done
    for f in payment report plan register register-department statistics report-open; do
        wanted "$f" || continue
        in_process "institution_$n" "$f"
        pair "$bw" "institution_$n" "$f"
    done
done
