#!/usr/bin/env bash
# What the check of held rows costs the writes, as the tools time the writes
# themselves in their processes ("saving N rows: X ms", "confirming N forms:
# X ms"): each figure with the check (as the program runs) and without it
# (BENCH_UNCHECKED_ROWS=1), the two sides in processes started in turn, A B
# A B …, so that each pair sees one moment's load of the machine; on the
# large institution's data: a warm save (one row of the annual plan), the
# annual plan's save of its 10,000 rows, and the cashier's confirmation of
# 200 and of 500 forms.
#   bench/run-held-rows-table.sh BUILD_DIR
# Each process writes its figure BENCH_TIMES times (default 4); the first,
# which prepares the process's statements, is left out. Per figure and
# database the table gives the min and median of the checked (A) and the
# unchecked (B) writes, and the median, min and max of the ratios A/B of the
# BENCH_PAIRS (default 6) pairs of processes, each pair's ratio that of its
# two processes' medians; with the machine's load before and after.
# BENCH_DIR (default /tmp/held-rows-bench), BENCH_PG_PORT (54340),
# BENCH_DATABASES (sqlite pg), BENCH_LINES (5000000) and BENCH_FIGURES
# (save-one save-all confirm200 confirm) choose what runs.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/held-rows-bench}
port=${BENCH_PG_PORT:-54340}
times=${BENCH_TIMES:-4}
pairs=${BENCH_PAIRS:-6}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"

lines=${BENCH_LINES:-5000000}
name="institution_$lines"
filled "$build/bench/bench_payment" "$name" "$lines"

# The writes a process timed, its first left out, one a line.
writes() { awk '/^(saving|confirming) [0-9]+ (rows|forms): [0-9.]+ ms$/ { if (++n > 1) print $(NF - 1) }' "$@"; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
least() { sort -g | awk 'NR == 1 { print }'; }
greatest() { sort -g | awk '{ v = $1 } END { print v }'; }
# Runs one process of a side into FILE, and stops the table with its output
# when it fails.
side() {
    local file=$1
    shift
    if ! "$@" >"$file" 2>&1; then
        echo "failed: $*" >&2
        cat "$file" >&2
        exit 1
    fi
}

for db in "${databases[@]}"; do
    if [ "$db" = sqlite ]; then conn="sqlite:$dir/$name.db"; else conn="pg:127.0.0.1:$port/$name"; fi
    "$build/bench/bench_annual_plan" "$conn" fill "$lines"
    for run in "bench_annual_plan save-one" "bench_annual_plan save-all" "bench_payment confirm200" "bench_payment confirm"; do
        read -r tool f <<<"$run"
        wanted "$f" || continue
        out=$(mktemp -d)
        before=$(uptime)
        for ((i = 1; i <= pairs; i++)); do
            side "$out/checked.$i" "$build/bench/$tool" "$conn" run "$f" "$times"
            side "$out/unchecked.$i" env BENCH_UNCHECKED_ROWS=1 "$build/bench/$tool" "$conn" run "$f" "$times"
        done
        after=$(uptime)
        : >"$out/ratios"
        for ((i = 1; i <= pairs; i++)); do
            a=$(writes "$out/checked.$i" | median)
            b=$(writes "$out/unchecked.$i" | median)
            awk -v a="$a" -v b="$b" 'BEGIN { if (b > 0) printf "%.3f\n", a / b }' >>"$out/ratios"
        done
        echo "== $name, $f, $db: $pairs pairs of processes, $((times - 1)) timed writes each"
        echo "   load before:$(echo "$before" | sed 's/.*load average//')  after:$(echo "$after" | sed 's/.*load average//')"
        for s in checked unchecked; do
            all=$(for ((i = 1; i <= pairs; i++)); do writes "$out/$s.$i"; done)
            printf '   %-10s min %s ms, median %s ms\n' "$s" "$(least <<<"$all")" "$(median <<<"$all")"
        done
        printf '   checked / unchecked, pair by pair: median %s (min %s, max %s)\n' \
            "$(median <"$out/ratios")" "$(least <"$out/ratios")" "$(greatest <"$out/ratios")"
        rm -rf "$out"
    done
done
