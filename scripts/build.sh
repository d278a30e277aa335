#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default build/). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
# The tests are on unless the arguments say otherwise, also where sample.sh
# left them off in the same tree's cache.
cmake -S . -B "$build_dir" -G Ninja -DBUILD_TESTING=ON "$@" >/dev/null
cmake --build "$build_dir" -- -j"$(nproc)"
