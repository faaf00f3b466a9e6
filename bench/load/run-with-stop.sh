#!/usr/bin/env bash
# A short load run in which one workstation process is stopped from outside
# (SIGSTOP, as a suspended machine stops) for a few seconds, then let go on
# (SIGCONT): the others carry on meanwhile, the run tells when it stopped and
# when it went on, and every invariant holds at the end. On whichever
# database the suite runs on.
#   run-with-stop.sh TESSALY_LOAD
set -uo pipefail
load=$1
out=$(mktemp /tmp/tessaly-load-stop.XXXXXX)
trap 'rm -f "$out"' EXIT
"$load" --workstations 4 --forms 200 --max-seconds 600 >"$out" 2>&1 &
harness=$!
# The second workstation once it runs, stopped a second into its work.
pid=
for try in $(seq 1 300); do
  pid=$(pgrep -P "$harness" -f -- "--as-workstation 2 " || true)
  [ -n "$pid" ] && break
  sleep 0.1
done
[ -n "$pid" ] || { cat "$out"; echo "the second workstation never ran"; kill "$harness"; exit 1; }
sleep 1
kill -STOP "$pid"
sleep 3
kill -CONT "$pid"
wait "$harness"; rc=$?
cat "$out"
grep -q "^workstation 2 (.*) stopped at " "$out" || { echo "the stopped workstation was not told"; exit 1; }
grep -q "^workstation 2 (.*) went on at .* after [0-9.]* s stopped" "$out" || { echo "its going on was not told"; exit 1; }
exit "$rc"
