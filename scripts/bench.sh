#!/usr/bin/env bash
# Builds the library and the converters' benchmark in Release, writes the
# corpora (checking the library's conversions of them), runs the benchmark
# against iconv, ICU and uchardet, and makes the tables and plots:
#   <build>/bench/results.md     ratio tables (Markdown)
#   <build>/bench/speed.png      library vs competitors per conversion
#   <build>/bench/by-size.png    time per call and speed by input size
#   <build>/bench/*.json         the benchmark's own output
#   <build>/bench/checks.txt     the output comparisons made before timing
#
# Usage: scripts/bench.sh [quick]   (quick: 1 MB corpora, short runs)
# Environment: BENCH_BUILD_DIR (build-bench), BENCH_MB (8), BENCH_REPS (5),
# BENCH_MIN_TIME (0.2 seconds of CPU time per repetition), BENCH_FILTER (a
# regular expression over the benchmark names, default all). The size sweep
# runs at most 2 repetitions, of a third of that time each. Repetitions of
# different benchmarks are interleaved at random, so that a change in the
# machine's load during the run falls on the library and its competitors
# alike.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test

build=${BENCH_BUILD_DIR:-build-bench}
mb=${BENCH_MB:-8}
reps=${BENCH_REPS:-5}
min_time=${BENCH_MIN_TIME:-0.2}
if [ "${1:-}" = quick ]; then
  mb=1 reps=1 min_time=0.05
fi
out=$build/bench
mkdir -p "$out"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZENKODE_TESTS=OFF -DZENKODE_BENCHMARKS=ON -DZENKODE_BENCH_CORPUS_MB="$mb"
cmake --build "$build" -j2 --target convert_bench bench_corpus

run() {  # run <json> <filter> <repetitions> <seconds>
  timeout 3600 "$build/bin/convert_bench" \
    --benchmark_filter="$2" --benchmark_repetitions="$3" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_min_time="$4" \
    --benchmark_out="$out/$1" --benchmark_out_format=json
}
filter=${BENCH_FILTER:-.}
# The checks are printed on standard error before anything is timed.
run corpora.json "^(ja|mix)/.*($filter)" "$reps" "$min_time" 2> >(tee "$out/checks.txt" >&2)
run by-size.json "^sweep/.*($filter)" "$(( reps < 2 ? reps : 2 ))" \
  "$(awk "BEGIN { print $min_time / 3 }")" 2>/dev/null

# The plots need matplotlib, which Debian installs for its own python3.
python=python3
$python -c "import matplotlib" 2>/dev/null || python=/usr/bin/python3
$python benchmarks/report.py "$out/corpora.json" "$out/by-size.json" \
  --markdown "$out/results.md" --plot "$out/speed.png" --sweep-plot "$out/by-size.png"
cat "$out/results.md"
echo "Written: $out/results.md, $out/speed.png, $out/by-size.png"
