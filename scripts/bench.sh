#!/usr/bin/env bash
# Builds the library and the converters' benchmark in Release, for x86-64
# and for 32-bit x86 (-m32, against the i386 builds of iconv, ICU and
# uchardet), writes the corpora (checking the library's conversions of
# them), and runs the benchmark once per instruction-set tier the processor
# has (ZENKODE_ISA=portable, sse2, sse4, avx2, avx512) for each width; then makes
# the tables and plots:
#   <build>/bench/x86-64.md, x86-32.md   per width: a summary of every tier,
#                                       then one table per tier
#   <build>/bench/speed.png             library vs peers per conversion,
#                                       x86-64, widest tier
#   <build>/bench/tiers-<width>.png     two-pass ratios by tier
#   <build>/bench/by-size.png           time per call and speed by input size
#   <build>/bench/<width>/<tier>.json   the benchmark's own output
#   <build>/bench/<width>/checks-<tier>.txt  output comparisons made before
#                                       timing
# A complete run (not quick, no filter, both widths) also copies the tables
# and plots into benchmarks/results/ and puts the summary in README.md.
#
# Usage: scripts/bench.sh [quick] [--simdutf DIR]
#   quick: 1 MB corpora, one short repetition.
#   --simdutf DIR (or BENCH_SIMDUTF=DIR): also time the two UTF-8
#   conversions against simdutf, built from the amalgamation in DIR
#   (simdutf.h, simdutf.cpp) into the benchmark alone. Each tier runs
#   against simdutf's implementation for the same instruction set
#   (convert_bench --simdutf-peer names it; SIMDUTF_FORCE_IMPLEMENTATION is
#   set to it per run), and the tables add the ratios to simdutf. A tier
#   whose simdutf implementation is missing (32-bit code has only
#   fallback) is not timed against it, and the tables say why. Without the
#   option the build needs no simdutf and the tables have no such column.
# Environment: BENCH_BUILD_DIR (build-bench; the 32-bit build goes in
# <that>-32), BENCH_MB (2), BENCH_REPS (2), BENCH_MIN_TIME (0.05 seconds of
# CPU time per repetition), BENCH_TIERS (portable sse2 sse4 avx2 avx512),
# BENCH_WIDTHS (64 32), BENCH_FILTER (a regular expression over the
# benchmark names, default all). The widest tier of each width also times
# the measuring pass alone and memcpy; the size sweep runs once, x86-64 at
# its widest tier, one repetition of a third of the time. Repetitions of
# different benchmarks are interleaved at random, so that a change in the
# machine's load during the run falls on the library and its peers alike.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
widths=${BENCH_WIDTHS:-64 32}
build=${BENCH_BUILD_DIR:-build-bench}
mb=${BENCH_MB:-2}
reps=${BENCH_REPS:-2}
min_time=${BENCH_MIN_TIME:-0.05}
tiers=${BENCH_TIERS:-portable sse2 sse4 avx2 avx512}
filter=${BENCH_FILTER:-.}
quick=false
simdutf=${BENCH_SIMDUTF:-}
while [ $# -gt 0 ]; do
  case $1 in
    quick) quick=true mb=1 reps=1 min_time=0.02 ;;
    --simdutf) simdutf=${2:?bench.sh: --simdutf needs a folder}; shift ;;
    --simdutf=*) simdutf=${1#--simdutf=} ;;
    *) echo "bench.sh: unknown argument '$1' (quick, --simdutf DIR)" >&2; exit 2 ;;
  esac
  shift
done
if [ -n "$simdutf" ]; then
  if [ ! -f "$simdutf/simdutf.h" ] || [ ! -f "$simdutf/simdutf.cpp" ]; then
    echo "bench.sh: no simdutf.h and simdutf.cpp in '$simdutf'" >&2
    exit 2
  fi
  simdutf=$(cd "$simdutf" && pwd)
fi
groups=(build test)
[[ " $widths " == *" 32 "* ]] && groups+=(bench32)
scripts/install-deps.sh "${groups[@]}"

out=$build/bench
mkdir -p "$out"

# x86-64: the library, the benchmark and the corpora (written and checked
# through the 64-bit library; the 32-bit run reads the same files), as the
# preset bench builds them (Release, no tests), in its folder unless
# BENCH_BUILD_DIR names another.
# ZENKODE_BENCH_SIMDUTF is always given, empty without --simdutf, so that a
# folder from an earlier run does not stay in the build's cache.
cmake --preset bench -B "$build" -DZENKODE_BENCH_CORPUS_MB="$mb" \
  -DZENKODE_BENCH_SIMDUTF="$simdutf"
cmake --build "$build" -j2 --target convert_bench bench_corpus
corpus=$(cd "$build/corpus" && pwd)

# 32-bit x86: gcc -m32 (multilib), Debian's i386 packages of ICU, uchardet
# and Google Benchmark, glibc's i386 iconv.
build32=$build-32
if [[ " $widths " == *" 32 "* ]]; then
  PKG_CONFIG_LIBDIR=/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig \
    cmake -S . -B "$build32" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZENKODE_TESTS=OFF -DZENKODE_BENCHMARKS=ON -DZENKODE_BENCH_CORPUS_MB="$mb" \
    -DZENKODE_BENCH_SIMDUTF="$simdutf" \
    -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 \
    -DCMAKE_LIBRARY_ARCHITECTURE=i386-linux-gnu
  cmake --build "$build32" -j2 --target convert_bench
fi

run() {  # run <binary> <json> <filter> <repetitions> <seconds> [flags...]
  local bin=$1 json=$2 names=$3 n=$4 seconds=$5
  shift 5
  timeout 3600 "$bin" --corpus="$corpus" "$@" \
    --benchmark_filter="$names" --benchmark_repetitions="$n" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_min_time="$seconds" \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null
}

jsons=()
for width in $widths; do
  case $width in
    64) tag=x86-64 bin=$build/bin/convert_bench ;;
    32) tag=x86-32 bin=$build32/bin/convert_bench ;;
    *) echo "bench.sh: unknown width '$width' (64, 32)" >&2; exit 2 ;;
  esac
  mkdir -p "$out/$tag"
  rm -f "$out/$tag"/*.json
  # The tiers this processor has, as the library itself decides.
  have=()
  for tier in $tiers; do
    if [ "$(ZENKODE_ISA=$tier "$bin" --isa)" = "$tier" ]; then
      have+=("$tier")
    else
      echo "$tag: the processor lacks tier $tier; skipped"
    fi
  done
  for tier in "${have[@]}"; do
    flags=(--no-measure)
    [ "$tier" = "${have[-1]}" ] && flags=()
    # simdutf's implementation for this tier, as the benchmark pairs them.
    peer=
    [ -n "$simdutf" ] && peer=$(ZENKODE_ISA=$tier "$bin" --simdutf-peer)
    echo "$tag, tier $tier: timing ($(date -u +%H:%M:%S) UTC)"
    ZENKODE_ISA=$tier SIMDUTF_FORCE_IMPLEMENTATION=$peer \
      run "$bin" "$out/$tag/$tier.json" "^(ja|mix)/.*($filter)" \
      "$reps" "$min_time" "${flags[@]}" 2>"$out/$tag/checks-$tier.txt"
    # The peers' checks are the same for every tier: show them once.
    if [ "$tier" = "${have[0]}" ]; then
      grep -E "NOT TIMED|WRONG|common corpus$" "$out/$tag/checks-$tier.txt" | sed "s/^/  /" || true
    else
      grep -E "zenkode.*(disagree|WRONG)|simdutf.*NOT TIMED" "$out/$tag/checks-$tier.txt" |
        sed "s/^/  /" || true
    fi
    # Which simdutf ran differs by tier: show it every time.
    grep -E "^check simdutf:" "$out/$tag/checks-$tier.txt" | sed "s/^/  /" || true
    jsons+=("$out/$tag/$tier.json")
    if [ "$width" = 64 ] && [ "$tier" = "${have[-1]}" ]; then
      echo "$tag, tier $tier: size sweep"
      ZENKODE_ISA=$tier run "$bin" "$out/$tag/$tier-by-size.json" "^sweep/.*($filter)" \
        1 "$(awk "BEGIN { print $min_time / 3 }")" 2>/dev/null
      jsons+=("$out/$tag/$tier-by-size.json")
    fi
  done
done
elapsed=$(( $(date +%s) - start ))

commit=$(git rev-parse --short HEAD)
git diff --quiet HEAD -- zenkode benchmarks || commit="$commit with local changes"
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
note="Run of $(date -u '+%-d %B %Y, %H:%M') UTC at commit $commit: $(nproc) CPUs"
note+=" ($cpu), shared with other work, so single figures move by 10–20% between runs;"
note+=" corpora of $mb MB of Shift_JIS, $reps repetition(s) of ${min_time} s of CPU time"
note+=" per benchmark, interleaved at random, median; glibc $(ldd --version | sed -n '1s/.* //p')"
note+=" iconv, ICU $(pkg-config --modversion icu-uc), uchardet $(pkg-config --modversion uchardet)"
if [ -n "$simdutf" ]; then
  note+=", simdutf $(sed -n 's/^#define SIMDUTF_VERSION "\(.*\)"/\1/p' "$simdutf/simdutf.h")"
fi
note+="."
note+=" The whole run, both widths and every tier, took $((elapsed / 60)) min $((elapsed % 60)) s."

# A complete run also updates the README's summary and the copies in
# benchmarks/results/.
complete=false
if ! $quick && [ "$filter" = . ] && [[ " $widths " == *" 64 "* && " $widths " == *" 32 "* ]]; then
  complete=true
fi
readme=()
$complete && readme=(--readme README.md)
# The plots need matplotlib, which Debian installs for its own python3.
python=python3
$python -c "import matplotlib" 2>/dev/null || python=/usr/bin/python3
$python benchmarks/report.py "${jsons[@]}" --note "$note" --markdown-dir "$out" \
  --plot "$out/speed.png" --sweep-plot "$out/by-size.png" --tier-plot-dir "$out" \
  "${readme[@]}"
for width in $widths; do
  tag=x86-$width
  [ "$width" = 32 ] && tag=x86-32
  sed -n '1,/^## /p' "$out/$tag.md" | sed '$d'
done
if $complete; then
  cp "$out"/x86-64.md "$out"/x86-32.md "$out"/speed.png "$out"/by-size.png \
     "$out"/tiers-x86-64.png "$out"/tiers-x86-32.png benchmarks/results/
  echo "Copied the tables and plots into benchmarks/results/; README.md's summary updated"
fi
echo "Written: $out/x86-*.md, $out/*.png (run time $((elapsed / 60)) min $((elapsed % 60)) s)"
