#!/usr/bin/env bash
# The window figures (bench_windows) on the large institution's data (the
# fill every benchmark shares, bench/fill/InstitutionFill.h, with the
# register contracts of bench/fill/ContractPlanFill.h) of each size: the
# payment window's 刷新, the running report shown for a month and opened
# from the menu, the annual plan window showing a year's plan, the
# contract register listing every department's contracts and one
# department's, the contract statistics of a department's year and the
# approval in-tray opened from the menu, on SQLite and PostgreSQL,
# offscreen or, with BENCH_DISPLAY (:N), painted on that X display.
#
# One row a window and database: the window's time (the run in process,
# from the click until its rows are painted and drawn), the bare reading of
# its own statements (bench/common/BareReader.h, of what "capture" wrote),
# the window painted empty (FIGURE-empty: the same window and clicks, its
# statements finding no rows), each as min / median of the warm runs, and
# the window's median over the sum of the other two medians: what the
# window adds to reading its rows and to showing itself at all.
#   bench/run-windows-table.sh TIMER BUILD_DIR [SIZES...]
# TIMER times "TIMER --vs 'B' -- A" pairs (for instance a wrapper over
# /usr/bin/time); with BENCH_SHELL set each figure is also timed as a whole
# process beside the database's own shell running its statements. SIZES
# are reimbursement lines (default 5000000). BENCH_DIR (default
# /tmp/windows-bench), BENCH_PG_PORT (54340), BENCH_FIGURES (payment report
# plan register register-department statistics report-open
# open:Frm报销审批处理@E0007), BENCH_DATABASES (sqlite pg) as in
# run-ledger-table.sh, BENCH_RUNS (runs in a process, the first left out as
# its cold one; default 9) and BENCH_PROCESSES (processes of each side,
# taken in turn so that all three see the same load; default 3).
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd); shift 2
sizes=("$@")
[ $# -eq 0 ] && sizes=(5000000)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/windows-bench}
port=${BENCH_PG_PORT:-54340}
runs=${BENCH_RUNS:-9}
processes=${BENCH_PROCESSES:-3}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"
if [ -n "${BENCH_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=xcb DISPLAY=$BENCH_DISPLAY
else
    export QT_QPA_PLATFORM=offscreen
fi
bw=$build/bench/bench_windows
figures=(payment report plan register register-department statistics report-open "open:Frm报销审批处理@E0007")

# stats: min and median of the times read on stdin (ms).
stats() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) { print "- / -"; exit }
        printf "%.1f / %.1f", v[1], NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# warm LOG LABEL: the times of LOG's lines "LABEL: MS ms", each process's
# first (cold) run left out.
warm() {
    awk -v label="$2:" -v runs="$runs" '$1 == label && $3 ~ /^ms/ { if (n++ % runs) print $2 }' "$1"
}
median() { awk -F' / ' '{ print $2 }'; }

# A figure that printed no time ("-"): named on stderr, and the script then
# ends with status 1, so that a tool whose lines the table does not read
# shows at once. A window without an empty floor (report-open, which opens
# on the workstation's date with the rows running then) says so in its cell.
missing=()

# row NAME FIGURE: the window, its statements bare and its empty floor, on
# each database.
row() {
    local name=$1 f=$2 db c label base sql wlog blog elog win bare floor ratio
    # The open: figures print their times as "open".
    label=$f; [[ $f == open:* ]] && label=open
    for db in "${databases[@]}"; do
        if [ "$db" = sqlite ]; then c="sqlite:$dir/$name.db"; else c="pg:127.0.0.1:$port/$name"; fi
        base=$dir/windows-${f//[:@\/]/_}.$name.$db
        sql=$base.statements; wlog=$base.window.log; blog=$base.bare.log; elog=$base.empty.log
        if ! "$bw" "$c" capture "$f" "$sql" >"$base.capture.log" 2>&1; then
            echo "$f on $db: capture failed:" >&2; tail -n 5 "$base.capture.log" >&2
            missing+=("$f on $db")
            continue
        fi
        rm -f "$wlog" "$blog" "$elog"
        for ((p = 0; p < processes; ++p)); do
            "$bw" "$c" run "$f" "$runs" 2>>"$wlog" >/dev/null
            "$bw" "$c" bare "$sql" "$runs" 2>>"$blog" >/dev/null
            "$bw" "$c" run "$f-empty" "$runs" 2>>"$elog" >/dev/null || true
        done
        win=$(warm "$wlog" "$label" | stats)
        bare=$(warm "$blog" bare | stats)
        floor=$(warm "$elog" "$label-empty" | stats)
        if [ "$floor" = "- / -" ] && grep -q "has no empty floor" "$elog"; then
            floor="no floor"
        elif [ "$floor" = "- / -" ]; then
            missing+=("$f-empty on $db")
        fi
        [ "$win" = "- / -" ] && missing+=("$f on $db")
        [ "$bare" = "- / -" ] && missing+=("$f bare on $db")
        ratio=$(awk -v w="$(median <<<"$win")" -v b="$(median <<<"$bare")" -v e="$(median <<<"$floor")" \
            'BEGIN { if (w != "" && w != "-" && b != "-" && e != "" && e != "-" && b + e > 0) printf "%.2f", w / (b + e); else print "-" }')
        echo "| $f | $db | $win | $bare | $floor | $ratio | $(grep '^  rows:' "$wlog" | tail -n 1 | sed 's/^  rows: //') |"
    done
}

for n in "${sizes[@]}"; do
    filled "$bw" "institution_$n" "$n"
    # A database filled by another benchmark gets the register contracts,
    # and, for the approval in-tray, the approval steps whose in-tray the
    # approval benchmarks and the ratio table time (nothing where they are).
    for db in "${databases[@]}"; do
        if [ "$db" = sqlite ]; then c="sqlite:$dir/institution_$n.db"; else c="pg:127.0.0.1:$port/institution_$n"; fi
        "$bw" "$c" fill "$n" >/dev/null
        if wanted "open:Frm报销审批处理@E0007"; then
            "$build/bench/bench_reimbursement_queries" "$c" fill "$n" >/dev/null
        fi
    done
    echo
    echo "institution_$n ($(uptime | sed 's/.*load/load/'))"
    echo "| window | database | window min / median ms | its statements bare min / median ms | painted empty min / median ms | window / (statements + empty), medians | rows |"
    echo "|---|---|---|---|---|---|---|"
    for f in "${figures[@]}"; do
        wanted "$f" || continue
        row "institution_$n" "$f"
    done
    [ -n "${BENCH_SHELL:-}" ] || continue
    for f in "${figures[@]}"; do
        wanted "$f" || continue
        pair "$bw" "institution_$n" "$f"
    done
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "no figure read for: $(printf '%s\n' "${missing[@]}" | paste -sd, | sed 's/,/, /g')" >&2
    exit 1
fi
