#!/usr/bin/env bash
# The benchmark table of the funds running report, the annual plan, the
# approval in-tray and the first review's balance checks:
# for each size (reimbursement lines) and database, every figure timed as a
# whole process beside the same statements run by the database's own shell.
#   bench/run-ledger-table.sh TIMER BUILD_DIR [SIZES...]
# TIMER is a command that times "TIMER --vs 'B' -- A" pairs (for instance a
# wrapper over /usr/bin/time); sizes default to 100000 1000000 5000000.
# A throw-away PostgreSQL is started on port 54340 and removed at the end;
# the SQLite files and the filled databases are kept in $BENCH_DIR
# (default /tmp/ledger-bench) so that a second run skips the fill.
set -euo pipefail
timer=$1; build=$(cd "$2" && pwd); shift 2
sizes=("${@:-100000 1000000 5000000}")
[ $# -eq 0 ] && sizes=(100000 1000000 5000000)
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${BENCH_DIR:-/tmp/ledger-bench}
port=${BENCH_PG_PORT:-54340}
tool=$build/bench/ledger_bench
mkdir -p "$dir"
pgdir=$dir/pg
if ! pg_isready -q -h 127.0.0.1 -p "$port"; then
    bash "$here/scripts/pg-cluster.sh" start "$pgdir" "$port"
fi
figures=(school special projects report plan intray balance-school balance-special balance-research entry-list entry-funds)
for n in "${sizes[@]}"; do
    lite=$dir/lines-$n.db
    pgdb=lines_$n
    [ -s "$lite" ] || "$tool" "sqlite:$lite" fill "$n"
    if ! psql -h 127.0.0.1 -p "$port" -U postgres -tAc "SELECT 1 FROM pg_database WHERE datname = '$pgdb'" | grep -q 1; then
        psql -h 127.0.0.1 -p "$port" -U postgres -qc "CREATE DATABASE $pgdb"
        "$tool" "pg:127.0.0.1:$port/$pgdb" fill "$n"
    fi
    for f in "${figures[@]}"; do
        "$tool" "sqlite:$lite" sql "$f" >"$dir/$f-$n.sqlite.sql"
        "$tool" "pg:127.0.0.1:$port/$pgdb" sql "$f" >"$dir/$f-$n.pg.sql"
        echo "== $n lines, $f, SQLite (A: report, B: sqlite3)"
        $timer --vs "sqlite3 $lite '.read $dir/$f-$n.sqlite.sql'" -- "$tool" "sqlite:$lite" run "$f"
        echo "== $n lines, $f, PostgreSQL (A: report, B: psql)"
        $timer --vs "psql -h 127.0.0.1 -p $port -U postgres -d $pgdb -q -o /dev/null -f $dir/$f-$n.pg.sql" -- \
            "$tool" "pg:127.0.0.1:$port/$pgdb" run "$f"
    done
done
