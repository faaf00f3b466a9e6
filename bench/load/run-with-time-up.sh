#!/usr/bin/env bash
# Short load runs whose time is up long before their forms are through: a
# workstation that finds the time up fails the run, the others end between
# two operations, and every operation a journal reports done is what the
# database holds (a workstation ended just after a commit, before its
# journal told it, would show one more held than reported). On whichever
# database the suite runs on.
#   run-with-time-up.sh TESSALY_LOAD
set -uo pipefail
load=$1
out=$(mktemp /tmp/tessaly-load-time-up.XXXXXX)
trap 'rm -f "$out"' EXIT
broken=0
for seed in 1 2 3; do
  "$load" --workstations 4 --forms 100000 --pause 0 --max-seconds 3 --seed "$seed" >"$out" 2>&1
  rc=$?
  cat "$out"
  [ "$rc" -eq 1 ] || { echo "run $seed: exit code $rc, not the run's failure (1)"; exit 1; }
  grep -q "^workstation [0-9]* ended with 4$" "$out" || { echo "run $seed: no workstation found its time up"; exit 1; }
  grep -q "^| operations reported done = what the database holds | yes |" "$out" ||
    { echo "run $seed: the operations reported done are not what the database holds"; broken=1; }
done
exit "$broken"
