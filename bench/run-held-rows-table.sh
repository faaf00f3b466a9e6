#!/usr/bin/env bash
# What the check of held rows costs the writes, as the tools time the writes
# themselves ("saving N rows: X ms", "confirming N forms: X ms"): each write
# with the check (as the program runs) and then without it, in turn in one
# process ("TOOL CONN inturn FIGURE ROUNDS", bench/BenchCommand.h), so that
# the two writes of a round see one moment's load of the machine; on the
# large institution's data: a warm save (one row of the annual plan), the
# annual plan's save of its 10,000 rows, and the cashier's confirmation of
# 200 and of 500 forms.
#   bench/run-held-rows-table.sh BUILD_DIR
# BENCH_PROCESSES (default 3) processes run BENCH_ROUNDS (default 7) rounds
# each; a process's first round, which prepares its statements, is left
# out. Per figure and database the table gives the min and median of the
# checked and of the unchecked writes, and the median, min and max of the
# rounds' ratios (checked / unchecked), with the machine's load before and
# after. BENCH_DIR (default /tmp/held-rows-bench), BENCH_PG_PORT (54340),
# BENCH_DATABASES (sqlite pg), BENCH_LINES (5000000) and BENCH_FIGURES
# (save-one save-all confirm200 confirm) choose what runs.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/held-rows-bench}
port=${BENCH_PG_PORT:-54340}
processes=${BENCH_PROCESSES:-3}
rounds=${BENCH_ROUNDS:-7}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"

lines=${BENCH_LINES:-5000000}
name="institution_$lines"
filled "$build/bench/bench_payment" "$name" "$lines"

# The rounds of a process after its first, one a line: the checked write's
# milliseconds, then the unchecked one's.
rounds() {
    awk '/^checked:$/ { side = "c"; next }
         /^unchecked:$/ { side = "u"; next }
         /^(saving|confirming) [0-9]+ (rows|forms): [0-9.]+ ms$/ {
             if (side == "c") c[++nc] = $(NF - 1); else if (side == "u") u[++nu] = $(NF - 1)
         }
         END { for (i = 2; i <= nc && i <= nu; i++) print c[i], u[i] }' "$1"
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
least() { sort -g | awk 'NR == 1 { print }'; }
greatest() { sort -g | awk '{ v = $1 } END { print v }'; }
load() { uptime | sed 's/.*load average: //'; }

for db in "${databases[@]}"; do
    if [ "$db" = sqlite ]; then conn="sqlite:$dir/$name.db"; else conn="pg:127.0.0.1:$port/$name"; fi
    "$build/bench/bench_annual_plan" "$conn" fill "$lines"
    for run in "bench_annual_plan save-one" "bench_annual_plan save-all" "bench_payment confirm200" "bench_payment confirm"; do
        read -r tool f <<<"$run"
        wanted "$f" || continue
        out=$(mktemp)
        before=$(load)
        for ((p = 1; p <= processes; p++)); do
            log=$(mktemp)
            if ! "$build/bench/$tool" "$conn" inturn "$f" "$rounds" >"$log" 2>&1; then
                echo "failed: $tool $conn inturn $f $rounds" >&2
                cat "$log" >&2
                exit 1
            fi
            rounds "$log" >>"$out"
            rm -f "$log"
        done
        echo "== $name, $f, $db: $(wc -l <"$out") rounds in $processes processes (load before $before, after $(load))"
        printf '   checked    min %s ms, median %s ms\n' "$(cut -d' ' -f1 "$out" | least)" "$(cut -d' ' -f1 "$out" | median)"
        printf '   unchecked  min %s ms, median %s ms\n' "$(cut -d' ' -f2 "$out" | least)" "$(cut -d' ' -f2 "$out" | median)"
        awk '$2 > 0 { printf "%.3f\n", $1 / $2 }' "$out" >"$out.ratios"
        printf '   checked / unchecked, round by round: median %s (min %s, max %s)\n' \
            "$(median <"$out.ratios")" "$(least <"$out.ratios")" "$(greatest <"$out.ratios")"
        rm -f "$out" "$out.ratios"
    done
done
