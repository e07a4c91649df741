#!/usr/bin/env bash
# Measures the window's peak memory (VmHWM) while it shows a text: for each
# size in MiB, a text of that size is made from lines of SOURCE (default
# doc/przyklad.txt, repeated), packed with zarvopak, and opened in the real
# window under Xvfb as a file manager opens it; with -p the window packs the
# text instead, chosen in its file dialog. Prints the peak, the peak of the
# empty window, and the memory per MiB shown.
# Usage: scripts/window-memory.sh [-p] [-s SOURCE] SIZE_MIB...
# Builds nothing: build first. Needs xvfb-run (and xdotool for -p).
set -euo pipefail
cd "$(dirname "$0")/.."

source=doc/przyklad.txt
packing=0
if [ "${1:-}" = -p ]; then packing=1; shift; fi
if [ "${1:-}" = -s ]; then source=$2; shift 2; fi
[ $# -gt 0 ] || { echo "usage: $0 [-s SOURCE] SIZE_MIB..." >&2; exit 2; }
bin=$PWD/build/bin/ZarvoPaker
cli=$PWD/build/bin/zarvopak
[ -x "$bin" ] && [ -x "$cli" ] || { echo "build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"

# Peak memory in KiB of the window showing $1 (packing it when $2 is 1),
# read once it has gone idle.
peak() {
  xvfb-run -a -s '-screen 0 1024x768x24 -nolisten tcp' bash -eu -c '
    if [ "$3" = 1 ]; then
      "$1" & pid=$!
      window() {
        for _ in $(seq 100); do
          id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
          [ -n "$id" ] && { echo "$id"; return 0; }
          sleep 0.1
        done
        return 1
      }
      win=$(window "^ZarvoPaker ")
      sleep 0.5
      xdotool mousemove --window "$win" 14 34 click 1
      dialog=$(window "^Otw")
      xdotool windowfocus --sync "$dialog" 2>/dev/null || true
      sleep 0.3
      xdotool type --window "$dialog" --delay 10 "$2"
      xdotool key --window "$dialog" Return
    else
      "$1" "$2" & pid=$!
    fi
    ticks() { awk "{print \$14 + \$15}" /proc/$pid/stat; }
    last=-1 same=0
    for _ in $(seq 600); do
      sleep 0.5
      now=$(ticks)
      if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
      last=$now
      [ $same -ge 3 ] && break
    done
    awk "/VmHWM/ {print \$2}" /proc/$pid/status
    kill $pid; wait $pid 2>/dev/null || true' sh "$bin" "$1" "${2:-0}"
}

: > "$work/empty.txt"
"$cli" pack -q -m fast -o "$work/empty.ZarvoPak" "$work/empty.txt"
base=$(peak "$work/empty.ZarvoPak")
printf 'empty window: %d MiB peak\n' $((base / 1024))
printf '%8s %8s %10s %12s\n' "text MiB" lines "peak MiB" "MiB per MiB"
for mib in "$@"; do
  text=$work/t$mib.txt
  cp "$source" "$text"
  while [ "$(stat -c %s "$text")" -lt $((mib << 20)) ]; do cat "$text" "$text" > "$text.2"; mv "$text.2" "$text"; done
  head -c $((mib << 20)) "$text" > "$text.cut" && mv "$text.cut" "$text"
  lines=$(wc -l < "$text")
  if [ $packing = 1 ]; then
    kib=$(peak "$text" 1)
  else
    "$cli" pack -q -m fast -f -o "$work/t.ZarvoPak" "$text"
    kib=$(peak "$work/t.ZarvoPak")
  fi
  rm -f "$work"/t*
  awk -v m="$mib" -v l="$lines" -v k="$kib" -v b="$base" \
    'BEGIN { printf "%8d %8d %10.0f %12.1f\n", m, l, k / 1024, (k - b) / 1024 / m }'
done
