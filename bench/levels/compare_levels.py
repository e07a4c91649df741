#!/usr/bin/env python3
"""Whole-process timing of every packing level beside the general compressors.

Packs one file with each level of both modes through bench/levels'
zarvopak_level driver (the library's component, not the command-line tool)
and with lz4 -1, gzip -1/-6/-9, zstd -1/-3 and xz -6, all on one thread,
unpacks each result to /dev/null, and prints a table of size and rates.
Runs are interleaved and repeated; rates come from the median CPU time
(user + system) of a run, which a busy machine disturbs less than wall time.

    bench/levels/compare_levels.py [FILE] [--reps N] [--driver PATH]

FILE defaults to bible.txt and world192.txt of the shared corpus, joined.
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def cpu_seconds(cmd, stdout=None):
    """Runs cmd and returns its user + system CPU time."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(stdout or os.devnull, "wb") as out:
        subprocess.run(cmd, stdout=out, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("file", nargs="?")
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--driver", default=os.path.join(ROOT, "build", "bin", "zarvopak_level"))
    ap.add_argument("--corpus", default=os.path.join(ROOT, "..", "shared", "corpus"))
    args = ap.parse_args()

    work = tempfile.mkdtemp(prefix="zp-levels-")
    src = args.file
    if not src:
        src = os.path.join(work, "main.txt")
        with open(src, "wb") as f:
            for name in ("bible.txt", "world192.txt"):
                with open(os.path.join(args.corpus, "large", name), "rb") as part:
                    f.write(part.read())
    raw = os.path.getsize(src)
    drv = args.driver

    # name, pack command (writes `out`), unpack command (reads `out`), pack
    # writes to standard output
    entries = []
    for mode in ("fast", "good"):
        for level in range(1, 10):
            out = os.path.join(work, f"{mode}{level}.zp")
            entries.append((f"{mode.capitalize()} {level}", [drv, "pack", mode, str(level), src, out],
                            [drv, "unpack", out, "/dev/null"], out, False))
    peers = [("lz4 -1", ["lz4", "-1", "-c", src], ["lz4", "-dc"], "lz4"),
             ("gzip -1", ["gzip", "-1", "-c", src], ["gzip", "-dc"], "gz"),
             ("gzip -6", ["gzip", "-6", "-c", src], ["gzip", "-dc"], "gz"),
             ("gzip -9", ["gzip", "-9", "-c", src], ["gzip", "-dc"], "gz"),
             ("zstd -1", ["zstd", "-T1", "-1", "-c", src], ["zstd", "-dc"], "zst"),
             ("zstd -3", ["zstd", "-T1", "-3", "-c", src], ["zstd", "-dc"], "zst"),
             ("xz -6", ["xz", "-T1", "-6", "-c", src], ["xz", "-dc"], "xz")]
    for name, pack, unpack, ext in peers:
        out = os.path.join(work, name.replace(" ", "").replace("-", "_") + "." + ext)
        entries.append((name, pack, unpack + [out], out, True))

    packs = {e[0]: [] for e in entries}
    unpacks = {e[0]: [] for e in entries}
    for rep in range(args.reps):
        for name, pack, unpack, out, to_stdout in entries:
            packs[name].append(cpu_seconds(pack, out if to_stdout else None))
            unpacks[name].append(cpu_seconds(unpack))
        print(f"run {rep + 1}/{args.reps} done", file=sys.stderr)

    mb = raw / 1e6
    print(f"{raw} bytes; median CPU time of {args.reps} interleaved runs (spread: min-max rate)\n")
    print("| packer | size % | pack MB/s | unpack MB/s |")
    print("|---|---:|---:|---:|")
    for name, _, _, out, _ in entries:
        size = os.path.getsize(out)
        p, u = packs[name], unpacks[name]

        def rate(times):
            med = statistics.median(times)
            lo, hi = mb / max(max(times), 1e-3), mb / max(min(times), 1e-3)
            return f"{mb / max(med, 1e-3):.1f} ({lo:.0f}-{hi:.0f})"

        print(f"| {name} | {100.0 * size / raw:.2f} | {rate(p)} | {rate(u)} |")
    subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
