#!/usr/bin/env bash
# A window's first click in fresh processes, the heap in large pages as the
# program keeps it and in small pages (BENCH_SMALL_PAGES), taken in turn so
# that both see the same moments of the machine: each process opens the
# window and times one click (bench_windows FIGURE, 1 run), the time and the
# page faults of that click; then the minimum and median of each way. The
# machine's load (uptime) before each pair of processes.
#   bench/run-first-click.sh BUILD_DIR CONN [FIGURE] [RUNS]
# CONN as bench_windows takes it (sqlite:FILE or pg:HOST:PORT/DATABASE, filled
# by "bench_windows CONN fill LINES"); FIGURE register by default; RUNS 9.
# BENCH_DISPLAY (:N) paints on that X display instead of offscreen.
set -euo pipefail
build=$(cd "$1" && pwd); conn=$2; figure=${3:-register}; runs=${4:-9}
if [ -n "${BENCH_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=xcb DISPLAY=$BENCH_DISPLAY
else
    export QT_QPA_PLATFORM=offscreen
fi
out=$(mktemp -d /tmp/first-click.XXXXXX)
trap 'rm -rf "$out"' EXIT

# once WAY: one process's first click, "MS FAULTS" appended to $out/WAY.
once() {
    local line
    if [ "$1" = small ]; then
        line=$(BENCH_SMALL_PAGES=1 "$build/bench/bench_windows" "$conn" run "$figure" 1 2>&1 >/dev/null | grep "^$figure: ")
    else
        line=$(env -u BENCH_SMALL_PAGES "$build/bench/bench_windows" "$conn" run "$figure" 1 2>&1 >/dev/null | grep "^$figure: ")
    fi
    awk '{ print $2, $4 }' <<<"$line" >>"$out/$1"
    echo "  $1: $line"
}

for i in $(seq 1 "$runs"); do
    echo "run $i, $(uptime | sed 's/.*load/load/')"
    if [ $((i % 2)) -eq 1 ]; then once large; once small; else once small; once large; fi
done

for way in large small; do
    sort -n "$out/$way" | awk -v way="$way" '
        { ms[NR] = $1; faults[NR] = $2 }
        END {
            median = NR % 2 ? ms[(NR + 1) / 2] : (ms[NR / 2] + ms[NR / 2 + 1]) / 2
            printf "%s pages: min %.1f ms, median %.1f ms over %d processes (page faults of the fastest: %d)\n",
                   way, ms[1], median, NR, faults[1]
        }'
done
