#!/usr/bin/env python3
"""Turns the JSON output of convert_bench into the ratio tables (Markdown)
and the plots (PNG).

  report.py RESULTS.json... [--markdown-dir DIR] [--note TEXT]
            [--plot FILE] [--sweep-plot FILE] [--tier-plot-dir DIR]

Every JSON file is one run of the benchmark: its context names the width
(x86-64, x86-32) and the instruction-set tier the library ran on, and
files of the same width and tier are merged (the corpora and the size
sweep). For each width the report is DIR/<width>.md: a summary of the
two-pass ratios of every tier, then one table per tier.

Speeds are MB/s of input (MB = 10^6 bytes), the median of the repetitions
where there are several, from CPU time. For each conversion the ratio is
the library's speed over the fastest peer's: measure then convert
("2-pass", what a caller who cannot bound the output does), and the
converting pass alone. A peer timed on the common corpus because it
cannot convert the full one is marked †; a detector that names the wrong
encoding is marked ✗ and is not the fastest peer unless none is right.
Ratios below the aim of their tier are marked ▼. The plots need
matplotlib; the tables do not.

Where the benchmark also timed simdutf (the UTF-8 conversions, each tier
against simdutf's implementation for the same instruction set, named in
the run's context), simdutf is not among the peers above: a summary and a
table per tier give the library's speed over simdutf's, pass by pass, next
to the ratio to the fastest of the other peers. A tier whose simdutf
implementation was missing says so, with the benchmark's reason.
"""
import argparse
import collections
import json
import os
import statistics
import sys

CORPORA = ("ja", "mix")
TIERS = ("portable", "sse2", "sse4", "avx2", "avx512")
PEERS = (("iconv", "iconv X0213"), ("iconv-0208", "iconv X0208"), ("icu", "ICU"))
DETECTORS = (("uchardet", "uchardet"), ("icu", "ICU"))
DETECTION = "GetKanjiCodeType."
# simdutf's benchmarks are <corpus>/<conversion>/simdutf:<pass>, the passes
# the library's own (zenkode:<pass>).
SIMDUTF = "simdutf:"
SIMDUTF_PASSES = (("2pass", "2-pass"), ("convert", "convert"), ("measure", "measure"))
BELOW = " ▼"


def aim(tier, conversion, corpus):
    """The two-pass ratio to the fastest peer that a tier aims at."""
    if tier == "portable":
        return 1.0
    if conversion.startswith(DETECTION):
        return 1.5 if tier in ("sse2", "sse4") else 3.0
    if "UTF7" in conversion:
        return 1.0
    if tier in ("sse2", "sse4"):
        return {"ja": 1.5, "mix": 2.0}[corpus]
    return {"ja": 2.0, "mix": 3.0}[corpus]


def aims_text(tier):
    if tier == "portable":
        return "never below 1×"
    if tier in ("sse2", "sse4"):
        return "1.5× on `ja`, 2× on `mix`, detection 1.5×, UTF-7 1×"
    return "2× on `ja`, 3× on `mix`, detection 3×, UTF-7 1×"


class Run:
    """The merged results of one width and tier: {benchmark: MB/s} in the
    order the benchmarks were registered, and the run's context."""

    def __init__(self):
        self.results = {}
        self.context = {}

    def substitute(self, name):
        return "substitute:" + name in self.context

    def wrong(self, name):
        return self.context.get("wrong:" + name)

    def simdutf(self):
        """(simdutf's implementation for this tier, why it was not timed or
        None), or None where the benchmark had no simdutf."""
        wanted = self.context.get("simdutf_wanted")
        if wanted is None:
            return None
        return wanted, self.context.get("simdutf_missing")


def load(path):
    """(context, {benchmark name: MB/s}): the median over repetitions."""
    with open(path) as f:
        text = f.read()
    if not text.strip():  # a run whose filter matched nothing
        return None, {}
    data = json.loads(text)
    medians, runs = {}, collections.defaultdict(list)
    for b in data["benchmarks"]:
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
    return data.get("context", {}), dict(sorted(medians.items(), key=lambda i: order[i[0]]))


def load_all(paths):
    """{width: {tier: Run}}."""
    widths = collections.defaultdict(dict)
    for path in paths:
        context, results = load(path)
        if context is None:
            continue
        width = context.get("zenkode_width", "x86-64")
        tier = context.get("zenkode_isa", "unknown")
        run = widths[width].setdefault(tier, Run())
        run.results.update(results)
        run.context.update(context)
    return widths


def tiers_of(width_runs):
    return [t for t in TIERS if t in width_runs] + \
           [t for t in width_runs if t not in TIERS]


def rows(results, corpus):
    """One row per conversion of the corpus, in the order the benchmark ran
    them: (name, {who: MB/s})."""
    table = collections.OrderedDict()
    for name, rate in results.items():
        parts = name.split("/")
        if len(parts) == 3 and parts[0] == corpus and parts[1] != "memcpy":
            table.setdefault(parts[1], {})[parts[2]] = rate
    return table


def fastest_peer(run, corpus, conversion, speeds):
    """(who, MB/s, note) of the fastest peer; for detection only among the
    detectors that name the right encoding, if any does."""
    peers = {w: r for w, r in speeds.items()
             if not w.startswith("zenkode") and not w.startswith(SIMDUTF)}
    if conversion.startswith(DETECTION):
        right = {w: r for w, r in peers.items()
                 if not run.wrong("%s/%s/%s" % (corpus, conversion, w))}
        if right:
            peers = right
        elif peers:
            who = max(peers, key=peers.get)
            return who, peers[who], "none right"
    if not peers:
        return None, None, ""
    who = max(peers, key=peers.get)
    return who, peers[who], ""


def fmt(x):
    return "–" if x is None else "%.0f" % x


def ratio(a, b, target=None):
    if a is None or b is None:
        return "–"
    # Compared as shown, so that a cell reading 1.00× is not below 1×.
    r = round(a / b, 2)
    return "%.2f×%s" % (r, BELOW if target is not None and r < target else "")


def two_pass(speeds, conversion):
    key = "zenkode:measure" if conversion.startswith(DETECTION) else "zenkode:2pass"
    return speeds.get(key)


def label(conversion):
    if conversion.startswith(DETECTION):
        return "GetKanjiCodeType (%s)" % conversion[len(DETECTION):]
    return conversion


def summary(width_runs):
    """The two-pass ratio of every conversion and tier, both corpora."""
    tiers = tiers_of(width_runs)
    out = ["Two passes (detection: one), ratio to the fastest peer; ▼ below the "
           "tier's aim:\n"]
    out.append("| conversion | " + " | ".join("%s `%s`" % (t, c) for t in tiers
                                              for c in CORPORA) + " |")
    out.append("|---|" + "---:|" * (len(tiers) * len(CORPORA)))
    names = []
    for t in tiers:
        for c in CORPORA:
            for n in rows(width_runs[t].results, c):
                if n not in names:
                    names.append(n)
    for n in names:
        cells = []
        for t in tiers:
            run = width_runs[t]
            for c in CORPORA:
                s = rows(run.results, c).get(n, {})
                _, best, _ = fastest_peer(run, c, n, s)
                cells.append(ratio(two_pass(s, n), best, aim(t, n, c)))
        out.append("| %s | %s |" % (label(n), " | ".join(cells)))
    out.append("\nAims: " + "; ".join("%s %s" % (t, aims_text(t)) for t in tiers) + ".\n")
    out.extend(simdutf_summary(width_runs))
    return out


def simdutf_conversions(runs):
    """The conversions timed against simdutf in any of the runs, in order."""
    names = []
    for run in runs:
        for c in CORPORA:
            for n, s in rows(run.results, c).items():
                if n not in names and any(w.startswith(SIMDUTF) for w in s):
                    names.append(n)
    return names


def simdutf_summary(width_runs):
    """The library's speed over simdutf's, every tier against simdutf's
    implementation for its instruction set, pass by pass."""
    tiers = [t for t in tiers_of(width_runs) if width_runs[t].simdutf()]
    if not tiers:
        return []
    out = ["Against simdutf, each tier against simdutf's implementation for the same "
           "instruction set (in parentheses): the library's speed over simdutf's, per "
           "pass (– not timed). simdutf's measuring passes count without validating; "
           "its converting passes validate.\n"]
    out.append("| conversion | pass | " + " | ".join(
        "%s (%s) `%s`" % (t, width_runs[t].simdutf()[0], c) for t in tiers for c in CORPORA)
        + " |")
    out.append("|---|---|" + "---:|" * (len(tiers) * len(CORPORA)))
    missing = []
    for t in tiers:
        wanted, why = width_runs[t].simdutf()
        if why:
            missing.append("on `%s`, %s" % (t, why))
    for n in simdutf_conversions(width_runs[t] for t in tiers):
        for key, name in SIMDUTF_PASSES:
            cells, timed = [], False
            for t in tiers:
                run = width_runs[t]
                for c in CORPORA:
                    if run.simdutf()[1]:
                        cells.append("none")
                        continue
                    s = rows(run.results, c).get(n, {})
                    cells.append(ratio(s.get("zenkode:" + key), s.get(SIMDUTF + key)))
                    timed = timed or cells[-1] != "–"
            # A pass timed on no tier (the measuring one where the widest
            # tier has no simdutf) is left out.
            if timed:
                out.append("| %s | %s | %s |" % (n, name, " | ".join(cells)))
    if missing:
        out.append("\nsimdutf not timed: " + "; ".join(missing) + ".")
    out.append("")
    return out


def simdutf_table(run, corpus, table):
    """The conversions timed against simdutf on one corpus, per pass: the
    library, simdutf, the ratio, and the ratio to the fastest other peer."""
    wanted, _ = run.simdutf()
    names = [n for n, s in table.items() if any(w.startswith(SIMDUTF) for w in s)]
    if not names:
        return []
    out = ["\n`%s` against simdutf `%s`, MB/s of input; the library's speed over "
           "simdutf's and over the fastest other peer's:\n" % (corpus, wanted)]
    out.append("| conversion | pass | zenkode | simdutf | ratio to simdutf | "
               "fastest other peer | ratio to it |")
    out.append("|---|---|---:|---:|---:|---|---:|")
    for n in names:
        s = table[n]
        who, best, _ = fastest_peer(run, corpus, n, s)
        for key, name in SIMDUTF_PASSES:
            ours, theirs = s.get("zenkode:" + key), s.get(SIMDUTF + key)
            if ours is None and theirs is None:
                continue
            # The other peers convert in one pass: nothing to set beside a
            # measuring pass.
            other = key != "measure" and who is not None
            out.append("| %s | %s | %s | %s | %s | %s | %s |" % (
                n, name, fmt(ours), fmt(theirs), ratio(ours, theirs),
                "%s %s" % (who, fmt(best)) if other else "–",
                ratio(ours, best) if other else "–"))
    return out


def tier_tables(run, tier):
    out = []
    for corpus in CORPORA:
        table = rows(run.results, corpus)
        if not table:
            continue
        out.append("`%s`, MB/s of input; ratios to the fastest peer (aim for two "
                   "passes: %s):\n" % (corpus, aims_text(tier)))
        out.append("| conversion | 2-pass | convert | measure | %s | fastest | "
                   "2-pass ratio | convert ratio |" % " | ".join(n for _, n in PEERS))
        out.append("|---|---:|---:|---:|" + "---:|" * len(PEERS) + "---|---:|---:|")
        detection = []
        for conv, s in table.items():
            if conv.startswith(DETECTION):
                detection.append((conv, s))
                continue
            who, best, _ = fastest_peer(run, corpus, conv, s)
            peers = []
            for key, _ in PEERS:
                cell = fmt(s.get(key))
                if key in s and run.substitute("%s/%s/%s" % (corpus, conv, key)):
                    cell += " †"
                peers.append(cell)
            out.append("| %s | %s | %s | %s | %s | %s | %s | %s |" % (
                conv, fmt(s.get("zenkode:2pass")), fmt(s.get("zenkode:convert")),
                fmt(s.get("zenkode:measure")), " | ".join(peers),
                "%s %s" % (who, fmt(best)) if who else "none",
                ratio(s.get("zenkode:2pass"), best, aim(tier, conv, corpus)),
                ratio(s.get("zenkode:convert"), best)))
        if run.simdutf() and not run.simdutf()[1]:
            out.extend(simdutf_table(run, corpus, table))
        if detection:
            out.append("\n| detection | zenkode | %s | fastest | ratio |"
                       % " | ".join(n for _, n in DETECTORS))
            out.append("|---|---:|" + "---:|" * len(DETECTORS) + "---|---:|")
            for conv, s in detection:
                who, best, note = fastest_peer(run, corpus, conv, s)
                cells = []
                for key, _ in DETECTORS:
                    cell = fmt(s.get(key))
                    wrong = run.wrong("%s/%s/%s" % (corpus, conv, key))
                    if key in s and wrong:
                        cell += " ✗ (%s)" % wrong
                    cells.append(cell)
                ours = fmt(s.get("zenkode:measure"))
                if run.wrong("%s/%s/zenkode:measure" % (corpus, conv)):
                    ours += " ✗"
                out.append("| %s | %s | %s | %s | %s |" % (
                    conv[len(DETECTION):], ours, " | ".join(cells),
                    "%s %s%s" % (who, fmt(best), " (%s)" % note if note else "")
                    if who else "none",
                    ratio(s.get("zenkode:measure"), best, aim(tier, conv, corpus))))
        memcpy = [r for n, r in run.results.items() if n.startswith(corpus + "/memcpy/")]
        if memcpy:
            out.append("\nmemcpy of the same files: %.0f–%.0f MB/s." % (min(memcpy), max(memcpy)))
        out.append("")
    if run.simdutf() and run.simdutf()[1]:
        out.append("simdutf not timed on this tier: %s.\n" % run.simdutf()[1])
    out.extend(sweep_table(run.results))
    return out


def markdown(width, width_runs, note):
    out = ["# The converters' speed, %s\n" % width]
    if note:
        out.append(note + "\n")
    out.append("† timed on the common corpus (no JIS X 0213 kanji, no half-width "
               "katakana), since the peer cannot convert the full one. ✗ the "
               "detector names another encoding (shown); it is the fastest peer "
               "only when none is right. ▼ below the tier's aim.\n")
    out.extend(summary(width_runs))
    for tier in tiers_of(width_runs):
        out.append("## %s, tier `%s`\n" % (width, tier))
        out.extend(tier_tables(width_runs[tier], tier))
    return "\n".join(out) + "\n"


def sweep_rows(results):
    table = collections.OrderedDict()
    for name, rate in results.items():
        parts = name.split("/")
        if len(parts) == 3 and parts[0] == "sweep":
            table.setdefault(parts[1], {})[int(parts[2])] = rate
    return table


def sweep_table(results):
    sweep = sweep_rows(results)
    if not sweep:
        return []
    out = ["Two passes on the first bytes of `ja`, MB/s by input size:\n"]
    sizes = sorted({size for s in sweep.values() for size in s})
    out.append("| conversion | ns per call, %s | " % size_label(sizes[0]) +
               " | ".join(size_label(n) for n in sizes) + " |")
    out.append("|---|---:|" + "---:|" * len(sizes))
    for conv, s in sweep.items():
        call = "%.0f" % (sizes[0] * 1e3 / s[sizes[0]]) if sizes[0] in s else "–"
        out.append("| %s | %s | " % (conv, call) +
                   " | ".join(fmt(s.get(n)) for n in sizes) + " |")
    out.append("")
    return out


def size_label(n):
    for unit, scale in (("MB", 1 << 20), ("KB", 1 << 10)):
        if n >= scale:
            return "%d %s" % (n // scale, unit)
    return "%d B" % n


SERIES = (("zenkode:2pass", "zenkode, measure + convert", "#1f5fa8"),
          ("zenkode:convert", "zenkode, convert pass", "#7fb0e0"),
          ("zenkode:measure", "zenkode, detection", "#1f5fa8"),
          ("iconv", "glibc iconv (JIS X 0213)", "#d08030"),
          ("iconv-0208", "glibc iconv (JIS X 0208)", "#e8b070"),
          ("icu", "ICU", "#60a060"),
          ("simdutf:2pass", "simdutf, measure + convert", "#c04040"),
          ("uchardet", "uchardet", "#a060a0"))
TIER_COLORS = {"portable": "#b0b0b0", "sse2": "#e8b070", "sse4": "#d0a040",
               "avx2": "#7fb0e0",
               "avx512": "#1f5fa8"}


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


def plot(run, path):
    """Per corpus, one group of bars per conversion: the library's two
    passes, its converting pass, each peer; the label is the two-pass ratio
    to the fastest peer."""
    plt = pyplot()
    results = run.results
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
                name, color = next((l, c) for kk, l, c in SERIES if kk == k)
                ax.barh(y, s[k], height=0.9, color=color,
                        label=None if name in labelled else name)
                labelled.add(name)
                y += 1
            ours = two_pass(s, conv)
            _, best, _ = fastest_peer(run, corpus, conv, s)
            if ours and best:
                ax.text(ours * 1.08, top, "%.1f×" % (ours / best), va="center", fontsize=7)
            ticks.append((top + y - 1) / 2)
            y += 0.8
        ax.set_yticks(ticks)
        ax.set_yticklabels([n.replace(DETECTION, "Detect ") for n in table], fontsize=8)
        ax.set_ylim(y, -1)
        ax.set_xscale("log")
        ax.set_xlim(left=20)
        ax.set_xlabel("MB/s of input (log scale)")
        ax.set_title("%s corpus, %s, tier %s" % (
            corpus, run.context.get("zenkode_width", ""), run.context.get("zenkode_isa", "")))
        ax.grid(axis="x", which="both", alpha=0.3)
    handles, labels = axes[0].get_legend_handles_labels()
    more = axes[1].get_legend_handles_labels()
    for h, l in zip(*more):
        if l not in labels:
            handles.append(h)
            labels.append(l)
    fig.legend(handles, labels, loc="lower center", ncol=4, fontsize=8)
    fig.tight_layout(rect=(0, 0.06, 1, 1))
    save(fig, path)


def plot_tiers(width, width_runs, path):
    """Per corpus, the two-pass ratio to the fastest peer of every
    conversion, one bar per tier, a tick at the tier's aim."""
    plt = pyplot()
    tiers = tiers_of(width_runs)
    names = []
    for t in tiers:
        for n in rows(width_runs[t].results, "ja"):
            if n not in names:
                names.append(n)
    fig, axes = plt.subplots(1, len(CORPORA),
                             figsize=(12, 1.5 + 0.14 * len(names) * (len(tiers) + 1)),
                             sharey=True)
    for ax, corpus in zip(axes, CORPORA):
        y, ticks, labelled = 0.0, [], set()
        for n in names:
            top = y
            for t in tiers:
                run = width_runs[t]
                s = rows(run.results, corpus).get(n, {})
                _, best, _ = fastest_peer(run, corpus, n, s)
                ours = two_pass(s, n)
                if ours and best:
                    ax.barh(y, ours / best, height=0.9, color=TIER_COLORS.get(t, "#808080"),
                            label=None if t in labelled else t)
                    labelled.add(t)
                    ax.plot([aim(t, n, corpus)] * 2, [y - 0.45, y + 0.45], color="black",
                            linewidth=1.2)
                y += 1
            ticks.append((top + y - 1) / 2)
            y += 0.8
        ax.axvline(1, color="gray", linestyle="--")
        ax.set_yticks(ticks)
        ax.set_yticklabels([n.replace(DETECTION, "Detect ") for n in names], fontsize=8)
        ax.set_ylim(y, -1)
        ax.set_xscale("log")
        ticks_x = [t for t in (0.1, 0.25, 0.5, 1, 1.5, 2, 3, 5, 10, 20)
                   if ax.get_xlim()[0] <= t <= ax.get_xlim()[1]]
        ax.set_xticks(ticks_x)
        ax.set_xticklabels(["%g×" % t for t in ticks_x])
        ax.minorticks_off()
        ax.set_xlabel("two passes, ratio to the fastest peer (log scale; black tick: aim)")
        ax.set_title("%s corpus, %s" % (corpus, width))
        ax.grid(axis="x", which="both", alpha=0.3)
    handles, labels = axes[0].get_legend_handles_labels()
    fig.legend(handles, labels, loc="lower center", ncol=len(tiers), fontsize=8)
    fig.tight_layout(rect=(0, 0.04, 1, 1))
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


def side_by_side(widths):
    """Per corpus, the two-pass ratio of every conversion, each tier's
    widths next to each other."""
    out = []
    names = [w for w in ("x86-64", "x86-32") if w in widths] + \
            [w for w in sorted(widths) if w not in ("x86-64", "x86-32")]
    tiers = [t for t in TIERS if any(t in widths[w] for w in names)]
    for corpus in CORPORA:
        columns = [(t, w) for t in tiers for w in names if t in widths[w]]
        out.append("`%s`, two passes (detection: one), ratio to the fastest peer; "
                   "▼ below the tier's aim:\n" % corpus)
        out.append("| conversion | " + " | ".join("%s %s" % (t, w.replace("x86-", "") + "-bit")
                                                  for t, w in columns) + " |")
        out.append("|---|" + "---:|" * len(columns))
        conversions = []
        for t, w in columns:
            for n in rows(widths[w][t].results, corpus):
                if n not in conversions:
                    conversions.append(n)
        for n in conversions:
            cells = []
            for t, w in columns:
                run = widths[w][t]
                sp = rows(run.results, corpus).get(n, {})
                _, best, _ = fastest_peer(run, corpus, n, sp)
                cells.append(ratio(two_pass(sp, n), best, aim(t, n, corpus)))
            out.append("| %s | %s |" % (label(n), " | ".join(cells)))
        out.append("")
    return out


def readme(path, widths, note):
    """Replaces the results block of the README with the run's summary."""
    with open(path) as f:
        text = f.read()
    head, sep, rest = text.partition("<!-- results:")
    if not sep or "<!-- end of results -->" not in rest:
        sys.exit("%s: no results block" % path)
    tail = rest.split("<!-- end of results -->", 1)[1]
    block = ["<!-- results: written by scripts/bench.sh (benchmarks/report.py --readme) -->",
             note, ""]
    block.extend(side_by_side(widths))
    block.append("The speeds of the library and of every peer, per tier: "
                 + ", ".join("[`benchmarks/results/%s.md`](benchmarks/results/%s.md)" % (w, w)
                             for w in sorted(widths, reverse=True)) + ".\n")
    for w in sorted(widths, reverse=True):
        block.append("![Two-pass ratios by tier, %s](benchmarks/results/tiers-%s.png)\n" % (w, w))
    block.append("![The library against iconv, ICU and uchardet per conversion, x86-64, "
                 "widest tier](benchmarks/results/speed.png)\n")
    block.append("![Time per call and speed by input size](benchmarks/results/by-size.png)")
    with open(path, "w") as f:
        f.write(head + "\n".join(block) + "\n<!-- end of results -->" + tail)


def widest(width_runs):
    return tiers_of(width_runs)[-1]


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("json", nargs="+", help="benchmark outputs, merged by width and tier")
    ap.add_argument("--markdown-dir",
                    help="write <width>.md here (default: all to standard output)")
    ap.add_argument("--note", default="", help="a paragraph for the head of every table")
    ap.add_argument("--plot", help="PNG of library vs peers per conversion, x86-64's "
                    "widest tier")
    ap.add_argument("--sweep-plot", help="PNG of speed by input size")
    ap.add_argument("--tier-plot-dir", help="write tiers-<width>.png here")
    ap.add_argument("--readme", help="put the summary in this README's results block")
    args = ap.parse_args()

    widths = load_all(args.json)
    for width in sorted(widths):
        text = markdown(width, widths[width], args.note)
        if args.markdown_dir:
            with open(os.path.join(args.markdown_dir, width + ".md"), "w") as f:
                f.write(text)
        else:
            sys.stdout.write(text)
        if args.tier_plot_dir:
            plot_tiers(width, widths[width],
                       os.path.join(args.tier_plot_dir, "tiers-%s.png" % width))
    if args.readme:
        readme(args.readme, widths, args.note)
    main_width = "x86-64" if "x86-64" in widths else sorted(widths)[0]
    top = widths[main_width][widest(widths[main_width])]
    if args.plot:
        plot(top, args.plot)
    sweep = {}
    for run in widths[main_width].values():
        sweep.update({n: r for n, r in run.results.items() if n.startswith("sweep/")})
    if args.sweep_plot and sweep:
        plot_sweep(sweep, args.sweep_plot)


if __name__ == "__main__":
    main()
