#!/usr/bin/env bash
# Takes doc/screenshot.png: the real ZarvoPaker window under Xvfb with a
# packed text on screen. The program packs doc/przyklad.txt through its
# toolbar and file dialog, as a person would, and is then started again with
# the .ZarvoPak file on its command line, as a file manager starts it.
# Builds nothing: build first (see README). Needs xvfb-run, xdotool and
# ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."

bin=$PWD/build/bin/ZarvoPaker
out=$PWD/doc/screenshot.png
[ -x "$bin" ] || { echo "No $bin: build first (cmake -S . -B build -G Ninja && cmake --build build -j2)" >&2; exit 1; }
for tool in xvfb-run xdotool import xwininfo; do
  command -v "$tool" >/dev/null || { echo "Missing $tool (packages xvfb, xdotool, imagemagick, x11-utils)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp doc/przyklad.txt "$work/"
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8 LC_ALL=C.UTF-8

xvfb-run -a -s '-screen 0 1024x768x24 -nolisten tcp' bash -eu -c '
  bin=$1 work=$2 out=$3
  window() { # prints the id of the first visible window whose name matches
    for _ in $(seq 100); do
      id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
      [ -n "$id" ] && { echo "$id"; return 0; }
      sleep 0.1
    done
    echo "no window \"$1\" appeared" >&2; return 1
  }
  stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

  # 1. Pack: the first toolbar button, then the dialog takes a typed name.
  "$bin" & pid=$!
  win=$(window "^ZarvoPaker ") || { stop $pid; exit 1; }
  sleep 0.5
  xdotool mousemove --window "$win" 14 14 click 1
  dialog=$(window "^Otw") || { stop $pid; exit 1; }
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  sleep 0.3
  xdotool type --window "$dialog" --delay 10 "$work/przyklad.txt"
  xdotool key --window "$dialog" Return
  for _ in $(seq 100); do [ -s "$work/przyklad.ZarvoPak" ] && break; sleep 0.1; done
  sleep 0.3
  stop $pid
  [ -s "$work/przyklad.ZarvoPak" ] || { echo "the program did not write przyklad.ZarvoPak" >&2; exit 1; }

  # 2. Read it back: the packed file named on the command line.
  "$bin" "$work/przyklad.ZarvoPak" & pid=$!
  win=$(window "^ZarvoPaker ") || { stop $pid; exit 1; }
  sleep 1
  import -window "$win" "$out"
  stop $pid
' sh "$bin" "$work" "$out"

echo "Wrote $out" >&2
