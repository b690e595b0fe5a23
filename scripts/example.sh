#!/usr/bin/env bash
# Builds the library and the program and runs the program on the bundled
# example cache folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja
cmake --build "$build" -j2 --target zenkode harvelle
exec collector/run-example.sh "$build"
