#!/usr/bin/env bash
# Builds everything and runs every test, one stage after another, each
# with its time:
#  - the formatting of the C and C++ sources (scripts/format.sh --check);
#  - the test suite (and the benchmarks, built but not run), the same
#    suite under AddressSanitizer and UBSan, the threads test under
#    ThreadSanitizer;
#  - the suite as 32-bit x86 code (-m32, cmake/toolchain-i686-linux-gnu.cmake)
#    plain and under AddressSanitizer and UBSan, where the kernel runs
#    32-bit code (otherwise one line says they were skipped);
#  - the Windows files built with mingw-w64 and tested under wine
#    (scripts/windows-test.sh);
#  - a short run of every fuzz target (FUZZ_SECONDS each: the protocol,
#    differential and round-trip targets), then the differential and
#    round-trip targets built for 32-bit x86 (FUZZ32_SECONDS each) where
#    clang has libFuzzer for i386; elsewhere the 32-bit suite replays their
#    corpora (its fuzz_replay_* tests).
# Each build is one of CMakePresets.json's, in the preset's folder:
# default (build), bench (build-bench), asan, tsan, m32, m32-asan, fuzz and
# fuzz-m32 (build-<preset>); the Windows stage makes its own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test windows

start=$SECONDS
stage_name=
stage_start=$SECONDS
times=()
stage() {  # the next stage's name; ends the one before
  if [ -n "$stage_name" ]; then
    times+=("$(printf '%6d s  %s' $((SECONDS - stage_start)) "$stage_name")")
    echo "== $stage_name: $((SECONDS - stage_start)) s"
  fi
  stage_name=$1
  stage_start=$SECONDS
  [ -n "$stage_name" ] && echo "== $stage_name"
  return 0
}
trap 'echo "== FAILED in stage: $stage_name after $((SECONDS - stage_start)) s" >&2' ERR

# Whether 32-bit x86 programs run on the kernel itself: a binfmt handler
# for i386 programs (qemu-user) would be consulted first, and under it the
# suite would take hours.
# The probe is compiled here, outside any test, so that a toolchain that
# cannot build 32-bit code fails the command instead of reading as a skip.
probe32=$(mktemp -d)
printf 'int main(void) { return sizeof(void *) == 4 ? 0 : 1; }\n' >"$probe32/p.c"
gcc -m32 -o "$probe32/p" "$probe32/p.c"
runs32_natively() {
  local status=0
  "$probe32/p" 2>/dev/null || status=$?
  [ "$status" = 0 ] &&
    ! grep -qsx enabled /proc/sys/fs/binfmt_misc/qemu-i386
}

stage "formatting"
scripts/format.sh --check

stage "tests"
cmake --preset default
cmake --build --preset default
ctest --preset default -j2
# The benchmarks compile (scripts/bench.sh runs them).
cmake --preset bench
cmake --build --preset bench

stage "tests under AddressSanitizer and UBSan"
cmake --preset asan
cmake --build --preset asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset asan -j2

stage "threads under ThreadSanitizer"
cmake --preset tsan
cmake --build --preset tsan --target threads_test zenkode
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/threads_test

# --- 32-bit x86 (-m32) ---
# No benchmarks here; the fuzz targets' corpora replay as tests.
if runs32_natively; then
  native32=true
  stage "32-bit tests (-m32)"
  cmake --preset m32
  cmake --build --preset m32
  ctest --preset m32 -j2

  stage "32-bit tests (-m32) under AddressSanitizer and UBSan"
  cmake --preset m32-asan
  cmake --build --preset m32-asan
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --preset m32-asan -j2
else
  native32=false
  echo "== SKIPPED: 32-bit tests (-m32): this kernel runs 32-bit x86 code" \
       "only through qemu-user or not at all"
fi
# --- end of 32-bit x86 ---

# --- Windows ---
stage "Windows: the cross-built files under wine"
# The default preset's folder gives the Linux program the Windows one is
# compared with.
scripts/windows-test.sh build
# --- end of Windows ---

stage "fuzzing"
# In the presets' folders, whatever FUZZ_PRESET or FUZZ_BUILD_DIR say.
FUZZ_PRESET=fuzz FUZZ_BUILD_DIR='' scripts/fuzz.sh "${FUZZ_SECONDS:-6}"

if $native32; then
  fuzzer32=$(clang -m32 --rtlib=compiler-rt -print-libgcc-file-name)
  fuzzer32=${fuzzer32/builtins/fuzzer}
  if [ -f "$fuzzer32" ]; then
    stage "fuzzing, 32-bit (-m32): differential and round-trip targets"
    targets=$(awk '$1 ~ /^(diff|roundtrip)_/ { print $1 }' \
                  build-fuzz/fuzz_targets.txt)
    # shellcheck disable=SC2086
    FUZZ_PRESET=fuzz-m32 FUZZ_BUILD_DIR='' \
      scripts/fuzz.sh "${FUZZ32_SECONDS:-3}" $targets
  else
    echo "== no libFuzzer for i386 ($fuzzer32): the 32-bit fuzz targets" \
         "replayed their corpora in the -m32 suite"
  fi
fi
stage ""
rm -rf "$probe32"

echo "== stage times"
printf '%s\n' "${times[@]}"
echo "== total: $((SECONDS - start)) s"
