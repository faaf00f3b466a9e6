#!/usr/bin/env bash
# Builds into ./build: the named targets, or everything (tests and
# benchmarks included) when none are named. Optimised without debug
# information, which keeps a full build quick on a small machine; configure a
# build folder of your own with -DCMAKE_BUILD_TYPE=RelWithDebInfo to debug.
# A build of named targets configures only a new folder (the build reruns
# CMake itself when a CMakeLists.txt changes), so with nothing changed it
# does nothing; a full build configures again, so that it finds the test
# frameworks installed since.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ] || [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build "${targets[@]}"
