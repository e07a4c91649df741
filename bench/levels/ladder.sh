#!/usr/bin/env bash
# The steps -1 to -9 of zarvopak on one file: packed size, and the median
# wall time of whole runs on one thread, pinned to one core, by hyperfine.
# The table in doc/zarvopak.1 and the README comes from this.
#
#   bench/levels/ladder.sh [FILE] [CORE]
#
# FILE defaults to bible.txt of the shared corpus, CORE to 1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=${ZARVOPAK:-$here/../../build/bin/zarvopak}
file=${1:-/work/shared/corpus/large/bible.txt}
core=${2:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

commands=()
for step in 1 2 3 4 5 6 7 8 9; do
    commands+=("taskset -c $core $tool -$step -T1 -c $file")
done
hyperfine -N -w 2 -r 15 --export-json "$work/times.json" "${commands[@]}" >/dev/null 2>&1

bytes=$(stat -c %s "$file")
printf '%-4s %12s %7s %9s %7s\n' step packed ratio seconds MB/s
for step in 1 2 3 4 5 6 7 8 9; do
    size=$("$tool" -"$step" -T1 -c "$file" | wc -c)
    seconds=$(/usr/bin/python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['results'][$step - 1]['median'])" \
        "$work/times.json")
    awk -v s="$step" -v p="$size" -v b="$bytes" -v t="$seconds" \
        'BEGIN { printf "-%-3s %12d %6.1f%% %9.3f %7.0f\n", s, p, 100 * p / b, t, b / t / 1e6 }'
done
