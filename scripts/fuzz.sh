#!/usr/bin/env bash
# Builds the libFuzzer targets with ASan and UBSan (clang) and runs each for a
# while.  Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# Seeds come from fuzz/seeds/<target>/ (small packed files kept in the repo);
# what a run learns stays in build-fuzz/corpus/<target>/, and any crash is
# written to build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

mkdir -p build-fuzz/findings
status=0
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/$t" ] && seeds+=("fuzz/seeds/$t")
  echo "== $t for ${seconds}s"
  if ! build-fuzz/bin/"$t" -max_total_time="$seconds" -max_len=140000 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix=build-fuzz/findings/"$t"- -print_final_stats=1 "$corpus" "${seeds[@]}" \
      2> >(grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::average_exec_per_sec|==[0-9]+==ERROR|SUMMARY)' >&2); then
    echo "!! $t found a fault: see build-fuzz/findings/" >&2
    status=1
  fi
done
exit $status
