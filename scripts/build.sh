#!/usr/bin/env bash
# Configures and builds everything into ./build. Optimised without debug
# information, which keeps a full build quick on a small machine; configure a
# build folder of your own with -DCMAKE_BUILD_TYPE=RelWithDebInfo to debug.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" >/dev/null
cmake --build build
