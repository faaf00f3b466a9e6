#!/usr/bin/env bash
# Each figure a user waits on with thousands of rows, set beside the bare
# reading of its own statements: the program's time in the process against
# the same statements with the same values, prepared once on the same
# connection, every row stepped and every column read as text and nothing
# more ("TOOL CONN bare FILE" of what "TOOL CONN capture" wrote,
# bench/common/BareReader.h), in processes of the same start-up taken in
# turn by the timer, so that both sides see the same load of the machine.
#
#   bench/run-ratio-table.sh TIMER BUILD_DIR
#
# TIMER times "TIMER -n N --vs 'B' -- A" pairs of whole processes (for
# instance a wrapper over /usr/bin/time). Each process runs its side
# BENCH_RUNS times (default 7); the first run of a process is its cold one,
# the others are warm: the table gives min and median of the warm runs of
# BENCH_PROCESSES (default 5) processes of each side, their ratio, the
# median of the ratios of BENCH_PAIRS (default 21) pairs taken in turn in
# one process after a first run ("TOOL CONN pair"), and the
# ratio of the whole processes (start-up and the cold run included).
# Windows are painted offscreen, or on the X display BENCH_DISPLAY names.
#
# The databases, kept in BENCH_DIR (default /tmp/ratio-bench) and on the
# PostgreSQL server at BENCH_PG_PORT (default 54340; a throw-away one is
# started there when none answers): institution_LINES (the large
# institution with its register contracts and approval steps),
# bench_circulation_LINES (the institution with every contract in
# circulation) and bench_budget_analysis (the execution analyses' fill).
# Then the save of a form, a session's first and warm ones, in fresh
# processes.
# BENCH_LINES (5000000), BENCH_FIGURES (the names in the first column) and
# BENCH_DATABASES (sqlite pg) narrow the table.
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/ratio-bench}
port=${BENCH_PG_PORT:-54340}
runs=${BENCH_RUNS:-7}
processes=${BENCH_PROCESSES:-5}
pairs=${BENCH_PAIRS:-21}
lines=${BENCH_LINES:-5000000}
read -r -a databases <<<"${BENCH_DATABASES:-sqlite pg}"
source "$here/bench/pairs.sh"
b=$build/bench
if [ -n "${BENCH_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=xcb DISPLAY=$BENCH_DISPLAY
else
    export QT_QPA_PLATFORM=offscreen
fi

conn() {
    if [ "$1" = sqlite ]; then echo "sqlite:$dir/$2.db"; else echo "pg:127.0.0.1:$port/$2"; fi
}

# fillEach TOOL NAME SIZE: the tool's rows added to each database (a tool
# finds its rows there already and adds nothing).
fillEach() {
    local db
    for db in "${databases[@]}"; do "$1" "$(conn "$db" "$2")" fill $3 >/dev/null; done
}

institution=institution_$lines
circulation=bench_circulation_$lines
# wantedAny FIGURE...: whether the table holds any of the figures.
wantedAny() {
    local f
    for f; do wanted "$f" && return 0; done
    return 1
}
# Only the fills of the figures asked for: each takes minutes at 5,000,000
# lines.
filled "$b/bench_payment" "$institution" "$lines"
fillEach "$b/bench_windows" "$institution" "$lines"
if wantedAny approval-intray approval-intray-window; then
    fillEach "$b/bench_reimbursement_queries" "$institution" "$lines"
fi
if wantedAny countersign-intray; then
    filled "$b/bench_contract_circulation" "$circulation" "$lines"
fi
if wantedAny execution-report-2000 execution-query-2000 budget-status; then
    filled "$b/bench_budget_report" bench_budget_analysis
fi

# stats LABEL: min and median of the times read on stdin (ms).
stats() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) { print "- / -"; exit }
        printf "%.2f / %.2f", v[1], NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# warm LOG LABEL: the times of LOG's lines "LABEL: MS ms" (a window's
# "LABEL: MS ms, N page faults"), each process's first (cold) run left out;
# a process's runs follow one another, the next process's begin after them.
warm() {
    awk -v label="$2:" -v runs="$runs" '$1 == label && $3 ~ /^ms,?$/ { if (n++ % runs) print $2 }' "$1"
}

echo "| figure | database | program warm min / median ms | bare reading warm min / median ms | ratio of medians | in turn in one process, median ratio | whole processes, median ratio |"
echo "|---|---|---|---|---|---|---|"

# A cell no figure was read for ("-"): named on stderr, and the script then
# ends with status 1 once the table is printed, so that a tool whose lines
# the table does not read shows at once.
missing=()
# checked NAME CELL...: the cells, each "-" noted as missing for NAME.
checked() {
    local name=$1 cell
    shift
    for cell; do [[ $cell == *-* && ! $cell =~ [0-9] ]] && missing+=("$name"); done
    return 0
}

# ratioOf A B: A / B of two "min / median" cells' medians, "-" without both.
ratioOf() {
    awk -v a="${1#*/ }" -v b="${2#*/ }" 'BEGIN { if (a != "-" && b != "-" && b > 0) printf "%.2f", a / b; else print "-" }'
}

# row NAME TOOL DATABASE FIGURE LABEL: one row of the table on each database.
row() {
    local name=$1 tool=$2 database=$3 f=$4 label=$5 db c sql alog blog out prog bare ratio whole inturn
    wanted "$name" || return 0
    for db in "${databases[@]}"; do
        c=$(conn "$db" "$database")
        sql=$dir/ratio-$name.$db.statements
        alog=$dir/ratio-$name.$db.program.log
        blog=$dir/ratio-$name.$db.bare.log
        if ! "$tool" "$c" capture "$f" "$sql" >"$dir/ratio-$name.$db.capture.log" 2>&1; then
            echo "$name on $db: capture failed:" >&2; tail -n 5 "$dir/ratio-$name.$db.capture.log" >&2
            missing+=("$name")
            continue
        fi
        rm -f "$alog" "$blog"
        out=$($timer -n "$processes" --warmup 0 --timeout 1800 \
            --vs "sh -c 'exec $tool $c bare $sql $runs >>$blog 2>&1'" -- \
            sh -c "exec $tool $c run $f $runs >>$alog 2>&1")
        prog=$(warm "$alog" "$label" | stats)
        bare=$(warm "$blog" bare | stats)
        ratio=$(ratioOf "$prog" "$bare")
        whole=$(awk '$1 == "A/B" && $2 == "wall" { print $4 }' <<<"$out")
        inturn=$("$tool" "$c" pair "$f" "$pairs" 2>&1 >/dev/null | awk '$1 == "pair:" && $3 > 0 { print $2 / $3 }' | stats)
        checked "$name on $db" "$prog" "$bare" "$ratio" "$inturn" "${whole:--}"
        echo "| $name | $db | $prog | $bare | $ratio | ${inturn#*/ } | ${whole:--} |"
    done
}

row register-list "$b/bench_contract_register" "$institution" company-all company-all
row register-window "$b/bench_windows" "$institution" register register
row register-department-list "$b/bench_contract_register" "$institution" all all
row register-department-window "$b/bench_windows" "$institution" register-department register-department
row plan-data "$b/ledger_bench" "$institution" plan plan
row plan-window "$b/bench_windows" "$institution" plan plan
row statistics-window "$b/bench_windows" "$institution" statistics statistics
row pending-cash "$b/bench_payment" "$institution" pending-cash pending-cash
row pending-bank "$b/bench_payment" "$institution" pending-bank pending-bank
row payment-window "$b/bench_windows" "$institution" payment payment
row execution-report-2000 "$b/bench_budget_report" bench_budget_analysis run2000 run2000
row execution-query-2000 "$b/bench_budget_report" bench_budget_analysis query2000 query2000
row budget-status "$b/bench_budget_status" bench_budget_analysis run run
row approval-intray "$b/bench_reimbursement_queries" "$institution" in-tray in-tray
row approval-intray-window "$b/bench_windows" "$institution" "open:Frm报销审批处理@E0007" open
row countersign-intray "$b/bench_contract_circulation" "$circulation" intray intray

# The save of a new form of seven lines (ledger_bench's save), a session's
# first and warm ones, beside the same statements run bare (ledger_bench's
# save-bare: in one transaction, prepared in the first run as the program's
# first save prepares its own): BENCH_PROCESSES fresh processes of each side
# in turn, BENCH_RUNS saves each; the first of a process is its session's
# first save, the others warm ones.
# first LOG LABEL: the times of each process's first run.
first() {
    awk -v label="$2:" -v runs="$runs" '$1 == label && $3 ~ /^ms,?$/ { if (n++ % runs == 0) print $2 }' "$1"
}
if wanted first-save; then
    echo
    echo "| save of a seven-line form | database | program min / median ms | bare min / median ms |"
    echo "|---|---|---|---|"
    for db in "${databases[@]}"; do
        c=$(conn "$db" "$institution")
        alog=$dir/ratio-save.$db.program.log
        blog=$dir/ratio-save.$db.bare.log
        rm -f "$alog" "$blog"
        $timer -n "$processes" --warmup 0 \
            --vs "sh -c 'exec $b/ledger_bench $c run save-bare $runs >>$blog 2>&1'" -- \
            sh -c "exec $b/ledger_bench $c run save $runs >>$alog 2>&1" >/dev/null
        cells=("$(first "$alog" save | stats)" "$(first "$blog" save-bare | stats)" "$(warm "$alog" save | stats)"
            "$(warm "$blog" save-bare | stats)")
        checked "first-save on $db" "${cells[@]}"
        echo "| first save of a session | $db | ${cells[0]} | ${cells[1]} |"
        echo "| warm save | $db | ${cells[2]} | ${cells[3]} |"
    done
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "no figure read for: $(printf '%s\n' "${missing[@]}" | sort -u | paste -sd, | sed 's/,/, /g')" >&2
    exit 1
fi
