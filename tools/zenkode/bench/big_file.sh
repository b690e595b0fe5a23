#!/usr/bin/env bash
# Times the built zenkode command file to file against iconv(1) and nkf(1)
# on Japanese prose, and prints a Markdown table (benchmarks/command.md):
#   tools/zenkode/bench/big_file.sh [BUILD_DIR] [MEGABYTES] [RUNS]
# BUILD_DIR defaults to build (a Release build of the target
# zenkode_command), MEGABYTES to 20 (of Shift_JIS; the other files hold the
# same text), RUNS to 5: each figure is the best of RUNS. The text is the
# benchmark corpus "ja-common" (benchmarks/make_corpus.py: prose, 62% of
# the characters not ASCII, only characters every converter maps alike),
# repeated; it is made in a temporary folder and removed afterwards, and
# each output is compared with the command's before anything is timed.
# Times are CPU times (user + system) of the child, the fairest figure on a
# shared machine; the ratios are the other program's time over the
# command's. Needs iconv (libc-bin) and nkf (scripts/install-deps.sh).
set -euo pipefail
build=${1:-build}
megabytes=${2:-20}
runs=${3:-5}
command=$build/bin/zenkode
[ -x "$command" ] || { echo "no $command: build the target zenkode_command" >&2; exit 1; }
here=$(cd "$(dirname "$0")/../../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/benchmarks/make_corpus.py" "$work/corpus" --size 0.25 \
  --common-size 2 >/dev/null
python3 - "$work" "$megabytes" <<'PY'
import sys
work, megabytes = sys.argv[1], float(sys.argv[2])
copies = max(1, round(megabytes / 2))
for ext in ("sjis", "euc", "jis", "utf8"):
    data = open(f"{work}/corpus/ja-common.{ext}", "rb").read()
    with open(f"{work}/ja.{ext}", "wb") as f:
        for _ in range(copies):
            f.write(data)
PY

python3 - "$command" "$work" "$runs" <<'PY'
import os, platform, resource, subprocess, sys, time
command, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

# (from, to, zenkode, iconv, nkf)
pairs = [
    ("sjis", "utf8", ["-f", "sjis", "-t", "utf8"], ["-f", "SHIFT_JIS", "-t", "UTF-8"], ["-S", "-w"]),
    ("euc", "utf8", ["-f", "euc", "-t", "utf8"], ["-f", "EUC-JP", "-t", "UTF-8"], ["-E", "-w"]),
    ("jis", "utf8", ["-f", "jis", "-t", "utf8"], ["-f", "ISO-2022-JP", "-t", "UTF-8"], ["-J", "-w"]),
    ("utf8", "sjis", ["-f", "utf8", "-t", "sjis"], ["-f", "UTF-8", "-t", "SHIFT_JIS"], ["-W", "-s"]),
    ("sjis", "euc", ["-f", "sjis", "-t", "euc"], ["-f", "SHIFT_JIS", "-t", "EUC-JP"], ["-S", "-e"]),
    ("euc", "sjis", ["-f", "euc", "-t", "sjis"], ["-f", "EUC-JP", "-t", "SHIFT_JIS"], ["-E", "-s"]),
    ("utf8", "euc", ["-f", "utf8", "-t", "euc"], ["-f", "UTF-8", "-t", "EUC-JP"], ["-W", "-e"]),
]

def run(argv, source, out):
    """Best CPU seconds, best elapsed seconds, minor page faults."""
    cpu = wall = float("inf")
    faults = 0
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.monotonic()
        with open(source, "rb") as i, open(out, "wb") as o:
            subprocess.run(argv, stdin=i, stdout=o, check=True)
        wall = min(wall, time.monotonic() - start)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = min(cpu, after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
        faults = after.ru_minflt - before.ru_minflt
    return cpu, wall, faults

size = os.path.getsize(f"{work}/ja.sjis") / 2**20
print(f"{size:.0f} MiB of Shift_JIS prose (ja-common), file to file, best of {runs}")
print(f"machine: {platform.machine()}, {os.cpu_count()} processors, "
      f"{platform.platform()}; zenkode {subprocess.run([command, '--version'], capture_output=True, text=True).stdout.strip().replace(chr(10), ', ')}")
print()
print("| conversion | zenkode s | iconv s | nkf s | iconv / zenkode | nkf / zenkode | zenkode MB/s | page faults zenkode / iconv |")
print("|---|---|---|---|---|---|---|---|")
for source, target, z, i, n in pairs:
    src = f"{work}/ja.{source}"
    outs = {name: f"{work}/out.{name}" for name in ("zenkode", "iconv", "nkf")}
    zc, zw, zf = run([command] + z, src, outs["zenkode"])
    ic, iw, i_f = run(["iconv"] + i, src, outs["iconv"])
    nc, nw, nf = run(["nkf"] + n, src, outs["nkf"])
    same = {k: open(v, "rb").read() == open(outs["zenkode"], "rb").read() for k, v in outs.items()}
    note = "" if all(same.values()) else " (outputs differ: " + ", ".join(k for k, v in same.items() if not v) + ")"
    mb = os.path.getsize(src) / 1e6
    print(f"| {source} -> {target}{note} | {zc:.3f} | {ic:.3f} | {nc:.3f} | {ic / zc:.2f} | "
          f"{nc / zc:.2f} | {mb / zc:.0f} | {zf} / {i_f} |")
PY
