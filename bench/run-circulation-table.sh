#!/usr/bin/env bash
# The countersign in-tray and its answers (bench_contract_circulation),
# timed as a whole process beside the same statements run by the database's
# own shell, on SQLite and PostgreSQL.
#   bench/run-circulation-table.sh TIMER BUILD_DIR
# TIMER, BENCH_DIR (default /tmp/circulation-bench), BENCH_PG_PORT (54340),
# BENCH_FIGURES, BENCH_DATABASES and BENCH_LINES as in run-payment-table.sh.
# Besides each pair, the figure's own time in the process (first call and
# warm) and the process without the figure.
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/circulation-bench}
port=${BENCH_PG_PORT:-54340}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"

# A copy of a large institution filled before (same size) may be put at
# $dir/bench_circulation_$lines.db: the fill then adds the contracts and
# their circulation.
lines=${BENCH_LINES:-5000000}
name=bench_circulation_$lines
tool=$build/bench/bench_contract_circulation
filled "$tool" "$name" "$lines"

# inprocess FIGURE: the figure's own time in the process, as a window would
# take it: the first call of each of 7 fresh processes, and the 4 calls after
# it (connection and statements warm), min and median in ms; then the
# process with the figure's setup alone (start-up, connection, for an answer
# the in-tray read first), whole.
inprocess() {
    local f=$1 db conn
    for db in "${databases[@]}"; do
        if [ "$db" = sqlite ]; then conn="sqlite:$dir/$name.db"; else conn="pg:127.0.0.1:$port/$name"; fi
        for _ in 1 2 3 4 5 6 7; do "$tool" "$conn" run "$f" 5 2>&1 >/dev/null; done | awk -v f="$f" -v db="$db" '
            { t = $2 + 0; if (NR % 5 == 1) first[++nf] = t; else warm[++nw] = t }
            function median(a, n,   i, j, x) {
                for (i = 2; i <= n; i++) { x = a[i]; for (j = i - 1; j > 0 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
                return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
            }
            END { m1 = median(first, nf); m2 = median(warm, nw)
                  printf "== %s, %s in process: first %.1f / %.1f ms, warm %.1f / %.1f ms (min / median)\n", f, db, first[1], m1, warm[1], m2 }'
        echo "== $f, $db: the process without the figure (start-up and setup)"
        $timer -- "$tool" "$conn" run "$f" 0 | grep -E "wall s"
    done
}

for f in intray answer answer-ending; do
    if wanted "$f"; then
        pair "$tool" "$name" "$f"
        inprocess "$f"
    fi
done
