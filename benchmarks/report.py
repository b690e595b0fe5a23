#!/usr/bin/env python3
"""Turns the JSON output of convert_bench into the ratio tables (Markdown)
and the plots (PNG).

  report.py results.json [--markdown FILE] [--plot FILE] [--sweep-plot FILE]

Speeds are MB/s of input (MB = 10^6 bytes), the median of the repetitions
where there are several, from CPU time. For each conversion the ratio is the
library's speed over the fastest competitor's: measure then convert
("2-pass", what a caller who cannot bound the output does), and the
converting pass alone. The plots need matplotlib; the tables do not.
"""
import argparse
import collections
import json
import statistics
import sys

CORPORA = ("ja", "mix")
# The bar the speed issue sets: (2-pass, convert) ratios per corpus, and
# detection against uchardet.
TARGET = {"ja": (2.0, 3.0), "mix": (3.0, 3.0)}
DETECTION_TARGET = 3.0


def load(path):
    """{benchmark name: MB/s}, the median over repetitions, in the order the
    benchmarks were registered (repetitions may run interleaved)."""
    with open(path) as f:
        data = json.load(f)
    medians, runs = {}, collections.defaultdict(list)
    for b in sorted(data["benchmarks"], key=lambda b: b.get("family_index", 0)):
        if b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        rate = b.get("bytes_per_second")
        if rate is None:
            continue
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[name] = rate / 1e6
        else:
            runs[name].append(rate / 1e6)
    for name, rates in runs.items():
        medians.setdefault(name, statistics.median(rates))
    order = {}
    for b in data["benchmarks"]:
        order.setdefault(b.get("run_name", b["name"]), b.get("family_index", 0))
    return dict(sorted(medians.items(), key=lambda item: order[item[0]]))


def rows(results, corpus):
    """One row per conversion of the corpus, in the order the benchmark ran
    them: (name, {who: MB/s})."""
    table = collections.OrderedDict()
    for name, rate in results.items():
        parts = name.split("/")
        if len(parts) == 3 and parts[0] == corpus and parts[1] != "memcpy":
            table.setdefault(parts[1], {})[parts[2]] = rate
    return table


def fastest_rival(speeds):
    rivals = {w: r for w, r in speeds.items() if not w.startswith("zenkode")}
    if not rivals:
        return None, None
    who = max(rivals, key=rivals.get)
    return who, rivals[who]


def fmt(x):
    return "–" if x is None else "%.0f" % x


def ratio(a, b, target):
    if a is None or b is None:
        return "–"
    r = a / b
    return ("**%.2f×**" if r >= target else "%.2f×") % r


def markdown(results):
    out = []
    for corpus in CORPORA:
        if not rows(results, corpus):
            continue
        two_pass_target, convert_target = TARGET[corpus]
        out.append("`%s`, MB/s of input; ratios to the fastest competitor, bold where "
                   "they reach the bar (2-pass %g×, convert %g×, detection %g×):\n"
                   % (corpus, two_pass_target, convert_target, DETECTION_TARGET))
        out.append("| conversion | 2-pass | convert | measure | iconv | ICU | fastest | "
                   "2-pass ratio | convert ratio |")
        out.append("|---|---:|---:|---:|---:|---:|---|---:|---:|")
        for conv, s in rows(results, corpus).items():
            who, best = fastest_rival(s)
            if conv.startswith("GetKanjiCodeType"):
                out.append("| %s | – | – | %s | – | – | %s %s | – | %s |" % (
                    conv.replace(".", " (") + ")", fmt(s.get("zenkode:measure")), who,
                    fmt(best), ratio(s.get("zenkode:measure"), best, DETECTION_TARGET)))
                continue
            out.append("| %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
                conv, fmt(s.get("zenkode:2pass")), fmt(s.get("zenkode:convert")),
                fmt(s.get("zenkode:measure")), fmt(s.get("iconv")), fmt(s.get("icu")),
                "%s %s" % (who, fmt(best)) if who else "none",
                ratio(s.get("zenkode:2pass"), best, two_pass_target),
                ratio(s.get("zenkode:convert"), best, convert_target)))
        memcpy = [r for n, r in results.items() if n.startswith(corpus + "/memcpy/")]
        if memcpy:
            out.append("\nmemcpy of the same files: %.0f–%.0f MB/s.\n"
                       % (min(memcpy), max(memcpy)))
    sweep = sweep_rows(results)
    if sweep:
        out.append("Two passes on the first bytes of `ja`, MB/s by input size:\n")
        sizes = sorted({size for s in sweep.values() for size in s})
        out.append("| conversion | ns per call, %s | " % size_label(sizes[0]) +
                   " | ".join(size_label(n) for n in sizes) + " |")
        out.append("|---|---:|" + "---:|" * len(sizes))
        for conv, s in sweep.items():
            call = "%.0f" % (sizes[0] * 1e3 / s[sizes[0]]) if sizes[0] in s else "–"
            out.append("| %s | %s | " % (conv, call) +
                       " | ".join(fmt(s.get(n)) for n in sizes) + " |")
    return "\n".join(out) + "\n"


def sweep_rows(results):
    table = collections.OrderedDict()
    for name, rate in results.items():
        parts = name.split("/")
        if len(parts) == 3 and parts[0] == "sweep":
            table.setdefault(parts[1], {})[int(parts[2])] = rate
    return table


def size_label(n):
    for unit, scale in (("MB", 1 << 20), ("KB", 1 << 10)):
        if n >= scale:
            return "%d %s" % (n // scale, unit)
    return "%d B" % n


SERIES = (("zenkode:2pass", "zenkode, measure + convert", "#1f5fa8"),
          ("zenkode:convert", "zenkode, convert pass", "#7fb0e0"),
          ("zenkode:measure", "zenkode, detection", "#1f5fa8"),
          ("iconv", "glibc iconv", "#d08030"),
          ("icu", "ICU", "#60a060"),
          ("uchardet", "uchardet", "#a060a0"))


def save(fig, path):
    """Writes the figure as a small PNG: a palette of 64 colours is plenty
    for flat bars and lines."""
    fig.savefig(path, dpi=72)
    try:
        from PIL import Image
    except ImportError:
        return
    with Image.open(path) as img:
        small = img.convert("RGB").quantize(colors=64)
    small.save(path, optimize=True)


def pyplot():
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    return plt


def plot(results, path):
    """Per corpus, one group of bars per conversion: the library's two
    passes, its converting pass, each competitor; the label is the two-pass
    ratio to the fastest competitor."""
    plt = pyplot()
    bars = max(sum(len(s) for s in rows(results, c).values()) + len(rows(results, c))
               for c in CORPORA)
    fig, axes = plt.subplots(1, len(CORPORA), figsize=(12, 1.5 + 0.17 * bars), sharey=True)
    for ax, corpus in zip(axes, CORPORA):
        table = rows(results, corpus)
        memcpy = [r for n, r in results.items() if n.startswith(corpus + "/memcpy/")]
        if memcpy:
            ax.axvline(statistics.median(memcpy), color="gray", linestyle="--",
                       label="memcpy")
        y, ticks, labelled = 0.0, [], set()
        for conv, s in table.items():
            keys = [k for k, _, _ in SERIES if k in s and
                    not (k == "zenkode:measure" and "zenkode:2pass" in s)]
            top = y
            for k in keys:
                label, color = next((l, c) for kk, l, c in SERIES if kk == k)
                ax.barh(y, s[k], height=0.9, color=color,
                        label=None if label in labelled else label)
                labelled.add(label)
                y += 1
            ours = s.get("zenkode:2pass", s.get("zenkode:measure"))
            _, best = fastest_rival(s)
            if ours and best:
                ax.text(ours * 1.08, top, "%.1f×" % (ours / best), va="center", fontsize=7)
            ticks.append((top + y - 1) / 2)
            y += 0.8
        ax.set_yticks(ticks)
        ax.set_yticklabels([n.replace("GetKanjiCodeType.", "Detect ") for n in table],
                           fontsize=8)
        ax.set_ylim(y, -1)
        ax.set_xscale("log")
        ax.set_xlim(left=20)
        ax.set_xlabel("MB/s of input (log scale)")
        ax.set_title("%s corpus" % corpus)
        ax.grid(axis="x", which="both", alpha=0.3)
    handles, labels = axes[0].get_legend_handles_labels()
    more = axes[1].get_legend_handles_labels()
    for h, l in zip(*more):
        if l not in labels:
            handles.append(h)
            labels.append(l)
    fig.legend(handles, labels, loc="lower center", ncol=4, fontsize=8)
    fig.tight_layout(rect=(0, 0.05, 1, 1))
    save(fig, path)


def plot_sweep(results, path):
    """Time per call and speed against input size, two passes, ja."""
    plt = pyplot()
    fig, (left, right) = plt.subplots(1, 2, figsize=(12, 5))
    colors = plt.get_cmap("tab20").colors
    for i, (conv, s) in enumerate(sweep_rows(results).items()):
        sizes = sorted(s)
        style = dict(marker=".", label=conv, color=colors[(2 * i) % 20 + (2 * i) // 20])
        left.plot(sizes, [n * 1e3 / s[n] for n in sizes], **style)
        right.plot(sizes, [s[n] for n in sizes], **style)
    for ax in (left, right):
        ax.set_xscale("log", base=2)
        ax.set_yscale("log")
        ax.set_xlabel("input bytes")
        ax.grid(which="both", alpha=0.3)
    left.set_ylabel("ns per call, measure + convert")
    left.set_title("Time per call")
    right.set_ylabel("MB/s")
    right.set_title("Speed (flat = time linear in size)")
    right.legend(fontsize=7, ncol=2)
    fig.tight_layout()
    save(fig, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("json", nargs="+", help="benchmark output(s), merged")
    ap.add_argument("--markdown", help="write the tables here (default: standard output)")
    ap.add_argument("--plot", help="PNG of library vs competitors per conversion")
    ap.add_argument("--sweep-plot", help="PNG of speed by input size")
    args = ap.parse_args()

    results = {}
    for path in args.json:
        results.update(load(path))
    text = markdown(results)
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    if args.plot:
        plot(results, args.plot)
    if args.sweep_plot and sweep_rows(results):
        plot_sweep(results, args.sweep_plot)


if __name__ == "__main__":
    main()
