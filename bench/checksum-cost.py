#!/usr/bin/env python3
"""What the checksum costs a Fast unpack, from the pairs of zarvopak_bench.

Runs each benchmark binary given (a build of this tree, and others to compare
with) several times, interleaved, each run pinned to the cores given, with
15 repetitions in random order; takes the median of each benchmark's
repetitions and prints, per run and over all runs, the time without and with
the checksum and what it adds:

  BM_UnpackChecksum/1/0 and /1/1   the component, hash skipped / verified
  BM_CoreUnpackChecksum/T/0, /T/1  the core, the payload without / with its
                                   trailer, on T threads (wall time)

  bench/checksum-cost.py build/bin/zarvopak_bench
  bench/checksum-cost.py --cpus 3 --runs 5 build/bin/zarvopak_bench /tmp/main/zarvopak_bench
  bench/checksum-cost.py --cpus 3-6 --filter 'CoreUnpackChecksum/4/' build/bin/zarvopak_bench
"""

import argparse
import json
import os
import statistics
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(binary, cpus, pattern, input_path):
    command = ["taskset", "-c", cpus, binary, "--benchmark_filter=" + pattern,
               "--benchmark_repetitions=15", "--benchmark_enable_random_interleaving=true",
               "--benchmark_report_aggregates_only=true", "--benchmark_format=json"]
    if input_path:
        command.append("--input=" + input_path)
    report = json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)
    medians = {}
    for b in report["benchmarks"]:
        if b.get("aggregate_name") == "median":
            # Timed by wall time where the name says so, else by CPU time.
            key = "real_time" if b["run_name"].endswith("/real_time") else "cpu_time"
            medians[b["run_name"].replace("/real_time", "")] = b[key]
    return medians


def pairs(medians):
    """(name, without, with) for each benchmark whose last argument is 0/1."""
    for name, without in sorted(medians.items()):
        if name.endswith("/0") and name[:-1] + "1" in medians:
            yield name[:-2], without, medians[name[:-1] + "1"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--cpus", default="3", help="taskset's core list (default 3)")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--filter", default="UnpackChecksum/1/", help="benchmarks to run (a regex)")
    parser.add_argument("--input", default=os.path.join(ROOT, "..", "shared", "corpus", "large", "bible.txt"))
    args = parser.parse_args()
    input_path = args.input if os.path.exists(args.input) else None

    costs = {}
    for r in range(args.runs):
        for binary in args.binaries:
            for name, without, with_ in pairs(run(binary, args.cpus, args.filter, input_path)):
                cost = 100.0 * (with_ / without - 1.0)
                costs.setdefault((binary, name), []).append(cost)
                print(f"run {r + 1}  {binary}  {name}: {without:.3f} / {with_:.3f} ms  {cost:+.1f}%", flush=True)
    print("median over the runs:")
    for (binary, name), values in costs.items():
        print(f"  {binary}  {name}: {statistics.median(values):+.1f}%  (runs: "
              + " ".join(f"{v:+.1f}" for v in values) + ")")


if __name__ == "__main__":
    main()
