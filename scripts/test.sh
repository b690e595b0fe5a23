#!/usr/bin/env bash
# Builds everything and runs every test: the test suite, the same suite
# under AddressSanitizer and UBSan, the threads test under ThreadSanitizer,
# the Windows files built with mingw-w64 and tested under wine
# (scripts/windows-test.sh), and a short run of every fuzz target
# (FUZZ_SECONDS each: the protocol, differential and round-trip targets,
# about four minutes in all).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test windows
build=${BUILD_DIR:-build}

echo "== tests"
cmake -S . -B "$build" -G Ninja -DZENKODE_TESTS=ON -DZENKODE_BENCHMARKS=ON
cmake --build "$build" -j2
ctest --test-dir "$build" --output-on-failure -j2

echo "== tests under AddressSanitizer and UBSan"
cmake -S . -B "$build-asan" -G Ninja -DZENKODE_TESTS=ON -DZENKODE_SANITIZE=ON
cmake --build "$build-asan" -j2
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$build-asan" --output-on-failure -j2

echo "== threads under ThreadSanitizer"
cmake -S . -B "$build-tsan" -G Ninja -DZENKODE_TESTS=ON -DZENKODE_TSAN=ON
cmake --build "$build-tsan" -j2 --target threads_test zenkode
TSAN_OPTIONS=halt_on_error=1 "$build-tsan/bin/threads_test"

# --- Windows ---
echo "== Windows: the cross-built files under wine"
windows_start=$SECONDS
scripts/windows-test.sh "$build"
echo "== Windows stage: $((SECONDS - windows_start)) s"
# --- end of Windows ---

echo "== fuzzing"
FUZZ_BUILD_DIR="$build-fuzz" scripts/fuzz.sh "${FUZZ_SECONDS:-6}"
