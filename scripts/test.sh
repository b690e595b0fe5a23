#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DZENKODE_TESTS=ON -DZENKODE_BENCHMARKS=ON
cmake --build "$build" -j2
ctest --test-dir "$build" --output-on-failure -j2
