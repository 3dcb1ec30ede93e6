#!/usr/bin/env python3
"""Each benchmark beside its peer, and its growth beside the peer's growth.

Reads the JSON of one or more benchmark runs (each file on its own)
  build/bin/bench_data --benchmark_repetitions=9 \\
      --benchmark_enable_random_interleaving=true \\
      --benchmark_out=data.json --benchmark_out_format=json
  python3 bench/growth.py data.json [--pair CASE=PEER ...] [--time real]
and prints, for every case and peer measured in the same run, both times
(medians of the repetitions) and their ratio; where both were measured at
100,000 and at 1,000,000 records ("BM_X_100k/distinct", "BM_X_1M/distinct"),
also how much each grew and the case's growth divided by the peer's. Plain
code grows faster than tenfold too once its data leaves the caches, so a
case's growth is judged against its peer's on the same data: a growth ratio
above 1.2 is marked "over".

A peer names its case in its label ("peer of BM_X", see
support/FilterRecords.h); --pair names further pairs by benchmark name
without the size and shape. Times are CPU times unless --time real: on a
core that other programs share, the wall clock also counts their turns.
"""

import argparse
import json
import re
import statistics
import sys

GROWTH_GOAL = 1.2
SIZED = re.compile(r"^(?P<base>.+?)_(?P<size>100k|1M)(?P<shape>/.*)?$")
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def split_name(run_name):
    """(base, size, shape): size and shape empty for an unsized benchmark."""
    match = SIZED.match(run_name)
    if not match:
        return run_name, "", ""
    return match["base"], match["size"], match["shape"] or ""


def read_medians(path, clock):
    """Median time in ms and label of every benchmark in one file."""
    samples = {}
    medians = {}
    labels = {}
    with open(path, encoding="utf-8") as file:
        runs = json.load(file)["benchmarks"]
    for run in runs:
        if run.get("error_occurred"):
            continue
        name = run.get("run_name", run["name"])
        time = run[clock + "_time"] * TO_MS[run.get("time_unit", "ns")]
        if run.get("label"):
            labels[name] = run["label"]
        if run.get("run_type") == "aggregate":
            if run.get("aggregate_name") == "median":
                medians[name] = time
        else:
            samples.setdefault(name, []).append(time)
    for name, times in samples.items():
        medians.setdefault(name, statistics.median(times))
    return medians, labels


def find_pairs(medians, labels, extra):
    """(case base, peer base) of every pair, in the order first met."""
    pairs = []
    for name in medians:
        label = labels.get(name, "")
        if label.startswith("peer of "):
            pair = (label[len("peer of "):], split_name(name)[0])
            if pair not in pairs:
                pairs.append(pair)
    for pair in extra:
        if pair not in pairs and shapes_of(pair[0], medians):
            pairs.append(pair)
    return sorted(pairs)


def shapes_of(base, medians):
    found = []
    for name in medians:
        name_base, size, shape = split_name(name)
        if name_base == base and (size, shape) not in found:
            found.append((size, shape))
    return found


def figure(value):
    return f"{value:.3f}" if value < 10 else f"{value:.1f}"


def print_table(header, rows):
    widths = [max(len(row[i]) for row in [header] + rows) for i in range(len(header))]
    for row in [header] + rows:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
    print()


def report(medians, pairs):
    """Prints the pairs measured at one size, then those at both; returns
    how many growth ratios are over the goal."""
    single = []
    sized = []
    over = 0
    for case, peer in pairs:
        for size, shape in sorted(shapes_of(case, medians), key=lambda found: found[1] != "/hierarchical"):
            suffix = (f"_{size}" if size else "") + shape
            if size == "1M" or peer + suffix not in medians:
                continue
            ours, theirs = medians[case + suffix], medians[peer + suffix]
            data = shape.lstrip("/") or "-"
            big = suffix.replace("_100k", "_1M", 1)
            if size != "100k" or case + big not in medians or peer + big not in medians:
                single.append([case + suffix, peer + suffix, figure(ours), figure(theirs), f"{ours / theirs:.2f}"])
                continue
            ours_big, theirs_big = medians[case + big], medians[peer + big]
            growth, peer_growth = ours_big / ours, theirs_big / theirs
            ratio = growth / peer_growth
            over += ratio > GROWTH_GOAL
            sized.append([case, peer, data, figure(ours), figure(theirs), f"{ours / theirs:.2f}", figure(ours_big),
                          figure(theirs_big), f"{ours_big / theirs_big:.2f}", f"{growth:.1f}", f"{peer_growth:.1f}",
                          f"{ratio:.2f}" + (" over" if ratio > GROWTH_GOAL else "")])
    if single:
        print_table(["case", "peer", "ours ms", "peer ms", "ours/peer"], single)
    if sized:
        print_table(["case", "peer", "data", "100k ours", "peer", "ratio", "1M ours", "peer", "ratio",
                     "growth ours", "peer", "ours/peer"], sized)
    return over


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("json", nargs="+", help="--benchmark_out files, format json")
    parser.add_argument("--pair", action="append", default=[], metavar="CASE=PEER",
                        help="a further pair, by benchmark names without size and shape")
    parser.add_argument("--time", choices=("cpu", "real"), default="cpu")
    args = parser.parse_args()
    extra = []
    for pair in args.pair:
        case, sep, peer = pair.partition("=")
        if not sep or not case or not peer:
            parser.error(f"--pair wants CASE=PEER, not {pair!r}")
        extra.append((case, peer))
    over = 0
    # Each file on its own: a peer may be measured in two programs, beside
    # a different case in each.
    for path in args.json:
        print(f"== {path}")
        medians, labels = read_medians(path, args.time)
        over += report(medians, find_pairs(medians, labels, extra))
    print(f"{over} growth ratio(s) above {GROWTH_GOAL}" if over else f"every growth ratio within {GROWTH_GOAL}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
