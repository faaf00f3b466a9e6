# What the benchmark table scripts share, sourced after they set timer, dir,
# port and databases: a throw-away PostgreSQL on $port when none answers
# there, the filled databases kept in $dir, and each figure timed beside the
# same statements run by the database's own shell.
mkdir -p "$dir"
if ! pg_isready -q -h 127.0.0.1 -p "$port"; then
    bash "$(dirname "${BASH_SOURCE[0]}")/../scripts/pg-cluster.sh" start "$dir/pg" "$port"
fi

# filled TOOL NAME [SIZE]: the SQLite file and PostgreSQL database NAME (of
# those in $databases), filled by TOOL when they do not exist yet.
filled() {
    local tool=$1 name=$2 size=${3:-}
    if [[ " ${databases[*]} " == *" sqlite "* ]] && [ ! -s "$dir/$name.db" ]; then
        "$tool" "sqlite:$dir/$name.db" fill $size
    fi
    [[ " ${databases[*]} " == *" pg "* ]] || return 0
    if ! psql -h 127.0.0.1 -p "$port" -U postgres -tAc "SELECT 1 FROM pg_database WHERE datname = '$name'" | grep -q 1; then
        psql -h 127.0.0.1 -p "$port" -U postgres -qc "CREATE DATABASE $name"
        "$tool" "pg:127.0.0.1:$port/$name" fill $size
    fi
}

# pair TOOL NAME FIGURE: the figure beside the shell, on each database.
pair() {
    local tool=$1 name=$2 f=$3 db
    for db in "${databases[@]}"; do
        if [ "$db" = sqlite ]; then
            "$tool" "sqlite:$dir/$name.db" sql "$f" >"$dir/$f-$name.sqlite.sql"
            echo "== $name, $f, SQLite (A: program, B: sqlite3)"; uptime
            $timer --vs "sqlite3 $dir/$name.db '.read $dir/$f-$name.sqlite.sql'" -- "$tool" "sqlite:$dir/$name.db" run "$f"
        else
            "$tool" "pg:127.0.0.1:$port/$name" sql "$f" >"$dir/$f-$name.pg.sql"
            echo "== $name, $f, PostgreSQL (A: program, B: psql)"; uptime
            $timer --vs "psql -h 127.0.0.1 -p $port -U postgres -d $name -q -o /dev/null -f $dir/$f-$name.pg.sql" -- \
                "$tool" "pg:127.0.0.1:$port/$name" run "$f"
        fi
    done
}

# wanted FIGURE: whether BENCH_FIGURES (when set) names the figure.
wanted() {
    [ -z "${BENCH_FIGURES:-}" ] || [[ " $BENCH_FIGURES " == *" $1 "* ]]
}
