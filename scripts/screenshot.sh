#!/usr/bin/env bash
# Takes the window's pictures in doc/ from the real ZarvoPaker under Xvfb:
#   doc/screenshot.png   a packed text on screen: doc/przyklad.txt is packed
#                        through the toolbar and the file dialog, as a person
#                        would, and the program is started again with the
#                        .ZarvoPak file on its command line, as a file manager
#                        starts it;
#   doc/file-dialog.png  the file dialog of "Spakuj", in Polish;
#   doc/about.png        the About box (F1);
#   doc/refusal.png      the refusal of a .ZarvoPak file holding 2 GiB of text,
#                        made with zarvopak from a sparse file. The window's
#                        peak memory meanwhile is printed.
# Builds nothing: build first (see README). Needs xvfb-run, xdotool and
# ImageMagick (import, convert).
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/window-common.sh xvfb-run xdotool import convert xwininfo

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp doc/przyklad.txt "$work/"
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8 LC_ALL=C.UTF-8

# 2 GiB of text less one byte (the format's most), taking no disk: packed,
# it is a file of a few MB.
truncate -s $((2 ** 31 - 1)) "$work/duzy.txt"
"$cli" pack -q -m fast -o "$work/duzy.ZarvoPak" "$work/duzy.txt"
rm -f "$work/duzy.txt"

xvfb-run -a -s '-screen 0 1024x768x24 -nolisten tcp' bash -eu -c '
  bin=$1 work=$2 doc=$3
  window() { # prints the id of the first visible window whose name matches
    for _ in $(seq 100); do
      id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
      [ -n "$id" ] && { echo "$id"; return 0; }
      sleep 0.1
    done
    echo "no window \"$1\" appeared" >&2; return 1
  }
  stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
  # The screen with its windows, cut to what they cover, in few colours.
  shot() { import -window root "$work/shot.png"; convert "$work/shot.png" -trim +repage -strip -colors 128 "PNG8:$1"; }

  # 1. Pack through the dialog: the first toolbar button, then a typed name.
  "$bin" & pid=$!
  win=$(window "ZarvoPaker     www") || { stop $pid; exit 1; }
  sleep 0.5
  xdotool mousemove --window "$win" 14 34 click 1
  dialog=$(window "^Otw") || { stop $pid; exit 1; }
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  sleep 0.5
  shot "$doc/file-dialog.png"
  xdotool type --window "$dialog" --delay 10 "$work/przyklad.txt"
  xdotool key --window "$dialog" Return
  for _ in $(seq 100); do [ -s "$work/przyklad.ZarvoPak" ] && break; sleep 0.1; done
  sleep 0.3
  stop $pid
  [ -s "$work/przyklad.ZarvoPak" ] || { echo "the program did not write przyklad.ZarvoPak" >&2; exit 1; }

  # 2. Read it back: the packed file named on the command line; then F1.
  "$bin" "$work/przyklad.ZarvoPak" & pid=$!
  win=$(window "ZarvoPaker     www") || { stop $pid; exit 1; }
  sleep 1
  import -window "$win" "$work/shot.png"
  convert "$work/shot.png" -strip -colors 128 "PNG8:$doc/screenshot.png"
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key --window "$win" F1
  window "^O programie$" >/dev/null || { stop $pid; exit 1; }
  sleep 0.5
  shot "$doc/about.png"
  stop $pid

  # 3. The 2 GiB text: refused from its header, at once.
  "$bin" "$work/duzy.ZarvoPak" & pid=$!
  window "^ZarvoPaker$" >/dev/null || { stop $pid; exit 1; }
  sleep 0.5
  shot "$doc/refusal.png"
  echo "window with the 2 GiB text: peak memory $(awk "/VmHWM/ {print \$2, \$3}" /proc/$pid/status)" >&2
  stop $pid
' sh "$bin" "$work" "$doc"

ls -l doc/*.png >&2
