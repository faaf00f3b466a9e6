#!/usr/bin/env bash
# Builds everything into ./build-asan with AddressSanitizer, LeakSanitizer
# and UndefinedBehaviorSanitizer, and runs every test under them on SQLite;
# with --pg also on a throw-away PostgreSQL cluster (port TESSALY_PG_PORT,
# by default 54339). Any report fails the run, also one from a process whose
# exit a test does not look at (the workstation processes the tests start),
# and the reports are printed at the end. Slow (a sanitized build and run
# take several times the ordinary ones), so not part of CI.
#   sanitize.sh [--pg]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
pg=
for a in "$@"; do
  case "$a" in
    --pg) pg=1 ;;
    *) echo "usage: $0 [--pg]" >&2; exit 2 ;;
  esac
done

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" "${launcher[@]}" >/dev/null
cmake --build build-asan

reports=$(mktemp -d /tmp/tessaly-sanitize.XXXXXX)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$reports/asan"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-3}

# The load runs last and one at a time: their time limits are made for an
# ordinary build, and a sanitized one beside other tests can exceed them.
run_suite() {
  local failed=0
  (cd build-asan && ctest --output-on-failure -j "$jobs" -E '^load_') || failed=1
  (cd build-asan && ctest --output-on-failure -R '^load_') || failed=1
  return $failed
}

status=0
echo "== sanitized tests on SQLite"
run_suite || status=1

if [ -n "$pg" ]; then
  pgdir=$(mktemp -d /tmp/tessaly-pg.XXXXXX)
  port=${TESSALY_PG_PORT:-54339}
  trap 'bash scripts/pg-cluster.sh stop "$pgdir"' EXIT
  bash scripts/pg-cluster.sh start "$pgdir" "$port"
  echo "== sanitized tests on PostgreSQL"
  TESSALY_TEST_PG="127.0.0.1:$port" TESSALY_TEST_PG_USER=postgres run_suite || status=1
fi

if compgen -G "$reports/*" >/dev/null; then
  echo "== sanitizer reports"
  for f in "$reports"/*; do
    echo "-- $f"
    cat "$f"
  done
  status=1
else
  echo "== no sanitizer reports"
  rmdir "$reports"
fi
exit $status
