#!/usr/bin/env bash
# A short load run on a PostgreSQL server of its own that is restarted in the
# middle of the run: every workstation loses its connection and carries on,
# and every invariant must hold at the end. The suite's own server is shared
# by the tests running beside this one, so it is never the one restarted.
#   run-with-restart.sh TESSALY_LOAD PG_CLUSTER_SCRIPT [LOAD_OPTIONS...]
# Skipped (exit 77) when the suite runs on SQLite (TESSALY_TEST_PG unset).
set -uo pipefail
load=$1; cluster=$2; shift 2
[ -n "${TESSALY_TEST_PG:-}" ] || exit 77
dir=$(mktemp -d /tmp/tessaly-load-restart.XXXXXX)
trap 'bash "$cluster" stop "$dir"' EXIT
# A free port: a start on a port in use fails, and the next one is tried.
started=
for try in 1 2 3 4 5; do
  port=$((55000 + RANDOM % 5000))
  if bash "$cluster" start "$dir" "$port" 2>/dev/null; then started=1; break; fi
  bash "$cluster" stop "$dir"; dir=$(mktemp -d /tmp/tessaly-load-restart.XXXXXX)
done
[ -n "$started" ] || { echo "no PostgreSQL server could be started"; exit 1; }
"$load" --pg "127.0.0.1:$port" --pg-user postgres --workstations 4 --forms 120 --max-seconds 600 \
  --restart-server "bash '$cluster' restart '$dir'" "$@"
