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
# ccache, where installed, keeps the objects of earlier builds: paths under
# the checkout are hashed relative to it, so clones and worktrees elsewhere
# share them, and the one precompiled header is shared with them.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ $# -eq 0 ] || [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" "${launcher[@]}" >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build "${targets[@]}"
