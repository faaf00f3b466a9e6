#!/usr/bin/env bash
# Short load runs whose time is up long before their forms are through: a
# workstation that finds the time up ends the run, the others end between
# two operations, and every operation a journal reports done is what the
# database holds (a workstation ended just after a commit, before its
# journal told it, would show one more held than reported). The run says
# its time was up, not that its data broke: its exit code is 4 and it ends with
# "TIME UP". On whichever database the suite runs on.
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
  [ "$rc" -eq 4 ] || { echo "run $seed: exit code $rc, not the run's time up (4)"; exit 1; }
  grep -q "^TIME UP after 3 s: " "$out" || { echo "run $seed: it does not say its time was up"; exit 1; }
  grep -q "INVARIANTS BROKEN" "$out" && { echo "run $seed: told as broken data"; exit 1; }
  grep -q "^workstation [0-9]* ended with 4$" "$out" || { echo "run $seed: no workstation found its time up"; exit 1; }
  grep -q "^| operations reported done = what the database holds | yes |" "$out" ||
    { echo "run $seed: the operations reported done are not what the database holds"; broken=1; }
done
exit "$broken"
