#!/usr/bin/env bash
# The program starts once, as it was started: run directly and through the
# dynamic loader, it is still there a few seconds later (its log-in window
# up, on the offscreen platform) with the command line and the environment
# it was given: never a second start of itself with a variable for the C
# library added, which every program it opens would inherit.
#   program_starts_once.sh TESSALY
set -uo pipefail
program=$(readlink -f "$1")
loader=$(readelf -l "$program" | sed -n 's/.*Requesting program interpreter: \(.*\)]$/\1/p')
[ -x "$loader" ] || { echo "no dynamic loader named in $program"; exit 1; }
home=$(mktemp -d /tmp/tessaly-start.XXXXXX)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
failed=0

# started COMMAND...: the program started so, looked at after three seconds.
started() {
  env -u GLIBC_TUNABLES HOME="$home" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen "$@" \
    >"$home/out" 2>&1 &
  pid=$!
  sleep 3
  local how="$*"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "started as '$how': ended at once"; cat "$home/out"; failed=1; pid=; return
  fi
  local cmdline environ as_started=yes
  cmdline=$(tr '\0' ' ' <"/proc/$pid/cmdline")
  environ=$(tr '\0' '\n' <"/proc/$pid/environ")
  [ "$cmdline" = "$* " ] || { echo "started as '$how', now runs as '$cmdline'"; as_started=; }
  if grep -q '^GLIBC_TUNABLES=' <<<"$environ"; then
    echo "started as '$how', now runs with $(grep '^GLIBC_TUNABLES=' <<<"$environ")"; as_started=
  fi
  kill "$pid"; wait "$pid" 2>/dev/null; pid=
  if [ -n "$as_started" ]; then echo "started as '$how': runs as it was started"; else failed=1; fi
}

started "$program"
started "$loader" "$program"
exit "$failed"
