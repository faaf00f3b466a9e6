#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL cluster for the tests, owned by the
# unprivileged "postgres" user, in a temporary folder, on 127.0.0.1.
#   pg-cluster.sh start DIR PORT     pg-cluster.sh stop DIR
#   pg-cluster.sh restart DIR        (ends every session, as a server restart does)
set -euo pipefail
action=$1; dir=$2; port=${3:-54329}
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
as_pg() { if [ "$(id -u)" -eq 0 ]; then su postgres -s /bin/bash -c "$*"; else bash -c "$*"; fi; }
case "$action" in
  start)
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
    as_pg "'$bin/initdb' -D '$dir/data' -U postgres -A trust -E UTF8 --locale=C.UTF-8 >'$dir/initdb.log' 2>&1"
    as_pg "'$bin/pg_ctl' -D '$dir/data' -l '$dir/server.log' -w -o \"-p $port -k '$dir' -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off\" start >/dev/null"
    ;;
  restart)
    as_pg "'$bin/pg_ctl' -D '$dir/data' -l '$dir/server.log' -m fast -w restart >/dev/null"
    ;;
  stop)
    as_pg "'$bin/pg_ctl' -D '$dir/data' -m fast stop >/dev/null" || true
    rm -rf "$dir"
    ;;
esac
