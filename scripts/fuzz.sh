#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while.
#   scripts/fuzz.sh [SECONDS_EACH] [TARGET ...]
# Targets: <name> (one entry point's buffer protocol), diff_<name> (the
# library against the plain reference converters), roundtrip_<name>; the
# build folder's fuzz_targets.txt lists them all with their seed folders.
# New inputs go to build-fuzz/corpus/<target>/ (the seeds in fuzz/corpus/
# are only read); a crash leaves its input in build-fuzz/artifacts/. Keep a
# fixed finding as a regression case in fuzz/regressions/<target>/.
# FUZZ_PRESET: the configure preset, fuzz (the default) or fuzz-m32 (32-bit
# x86, with clang's libFuzzer for i386); the build goes in its folder,
# build-<preset>, unless FUZZ_BUILD_DIR names another.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift || true
preset=${FUZZ_PRESET:-fuzz}
build=${FUZZ_BUILD_DIR:-build-$preset}
cmake --preset "$preset" -B "$build" >/dev/null
declare -A seeds_of
targets=()
while read -r target seeds; do
  seeds_of[$target]=$seeds
  targets+=("$target")
done <"$build/fuzz_targets.txt"
if (($# > 0)); then
  targets=("$@")
fi
# Only the programs asked for.
programs=()
for t in "${targets[@]}"; do
  [ -n "${seeds_of[$t]:-}" ] || { echo "no fuzz target $t" >&2; exit 1; }
  programs+=("fuzz_$t")
done
cmake --build "$build" -j2 --target "${programs[@]}"
mkdir -p "$build/artifacts"
for t in "${targets[@]}"; do
  [ -n "${seeds_of[$t]:-}" ] || { echo "no fuzz target $t" >&2; exit 1; }
  mkdir -p "$build/corpus/$t"
  seeds=("${seeds_of[$t]}")
  [ -d "fuzz/regressions/$t" ] && seeds+=("fuzz/regressions/$t")
  echo "fuzzing $t for ${seconds}s"
  "$build/bin/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="$build/artifacts/$t-" "$build/corpus/$t" "${seeds[@]}" \
    2>"$build/fuzz-$t.log" || { tail -n 40 "$build/fuzz-$t.log"; exit 1; }
done
echo "fuzzing passed: ${#targets[@]} targets, ${seconds}s each"
