#!/usr/bin/env bash
# Converts a large generated file with the built zenkode command and shows
# its speed and peak memory, next to the library's own speed on the same
# kind of text (zenkode_command_bench):
#   tools/zenkode/bench/big_file.sh [BUILD_DIR] [MEGABYTES] [TO]
# BUILD_DIR defaults to build (configured with -DZENKODE_BENCHMARKS=ON for
# the library's figures), MEGABYTES to 1024, TO to utf8. The file is made
# in a temporary folder and removed afterwards. The peak memory stays near
# 16 MiB whatever MEGABYTES is: the command holds one window (1 MiB) of
# input and its converted forms at each step, never the file.
set -euo pipefail
build=${1:-build}
megabytes=${2:-1024}
to=${3:-utf8}
command=$build/bin/zenkode
[ -x "$command" ] || { echo "no $command: build the target zenkode_command" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# EUC-JP text: the same lines as the benchmark program's, repeated.
python3 - "$work/big.euc" "$megabytes" <<'PY'
import sys
path, megabytes = sys.argv[1], int(sys.argv[2])
line = ("吾輩は猫である。名前はまだ無い。 (1905) カタカナ text, ".encode("euc_jp")
        + b"\x8e\xb6\x8e\xde\x8e\xb3\x8e\xde\r\n")
block = line * (1048576 // len(line) + 1)
block = block[:len(block) - len(block) % len(line)]
with open(path, "wb") as f:
    written = 0
    while written < megabytes << 20:
        f.write(block)
        written += len(block)
PY
size=$(stat -c %s "$work/big.euc")

# Elapsed and CPU time and peak resident memory of the command, from the
# kernel's accounting of the child. On a shared machine compare CPU times:
# the benchmark program's CPU column is the library's.
python3 - "$command" "$work/big.euc" "$to" "$size" <<'PY'
import resource, subprocess, sys, time
command, path, to, size = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
start = time.monotonic()
subprocess.run([command, "-f", "euc", "-t", to, path],
               stdout=subprocess.DEVNULL, check=True)
seconds = time.monotonic() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = usage.ru_utime + usage.ru_stime
mib = size / 2**20
print(f"command: {mib:.0f} MiB EUC-JP to {to}: {seconds:.2f} s elapsed, "
      f"{cpu:.2f} s CPU ({mib / cpu:.0f} MiB/s of CPU time), "
      f"peak memory {usage.ru_maxrss / 1024:.1f} MiB")
PY

bench=$build/tools/zenkode/bench/zenkode_command_bench
[ -x "$bench" ] || bench=$build/bin/zenkode_command_bench
if [ -x "$bench" ]; then
  echo "library on one 16 MiB buffer, and the command's streaming in memory:"
  "$bench" --benchmark_filter='EucTo' --benchmark_min_time=0.5 2>/dev/null |
    grep -E 'Library|Command'
else
  echo "(configure with -DZENKODE_BENCHMARKS=ON and build zenkode_command_bench for the library's figures)"
fi
