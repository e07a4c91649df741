#!/usr/bin/env bash
# Drives the real ZarvoPaker window under Xvfb with a window manager, as a
# person would with keys and file dialogs, and checks that it loses nothing:
#   1. packing raport.md over raport.ZarvoPak (made from raport.txt) asks
#      first, and Enter (the default, "Anuluj") leaves it byte for byte;
#   2. a picture typed into the dialog, or named on the command line as a
#      file manager passes it, is refused with a message and packs nothing;
#   3. text typed into an unpacked text and Ctrl+Q ask first: Esc keeps the
#      window and the text, Alt+O ("Odrzuć zmiany") closes it;
#   4. a 64 MiB text of one line is shown, and the peak memory printed;
#   5. on a 1024x600 screen at QT_SCALE_FACTOR=2 the window and its file
#      dialog, frames included, lie inside the screen.
# Pictures of the new boxes go to doc/: replace-question.png,
# not-text.png, unsaved-question.png. Prints "ok" and exits 0 when every
# check holds. Builds nothing: build first. Needs xvfb-run, openbox,
# xdotool, x11-utils and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/window-common.sh xvfb-run openbox xdotool import convert xprop xwininfo

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run" "$work/config"
# Settings of its own: the user's remembered folder and recent files stay.
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" LANG=C.UTF-8 LC_ALL=C.UTF-8
printf 'Raport kwartalny\r\nwersja tekstowa\r\n' > "$work/raport.txt"
printf '# Raport\n\nwersja w Markdown\n' > "$work/raport.md"
convert -size 16x16 xc:red "$work/obraz.png"
printf 'Zażółć gęślą jaźń\r\n' > "$work/notatki.txt"
"$cli" pack -q -o "$work/notatki.ZarvoPak" "$work/notatki.txt"
head -c $((64 << 20)) /dev/zero | tr '\0' '\t' > "$work/wiersz.txt"
"$cli" pack -q -o "$work/wiersz.ZarvoPak" "$work/wiersz.txt"
rm "$work/wiersz.txt"

xvfb-run -a -s '-screen 0 1024x768x24 -nolisten tcp' bash -eu -c '
  bin=$1 work=$2 doc=$3
  fail() { echo "FAIL: $*" >&2; exit 1; }
  . "$4/x-helpers.sh"
  shot() { import -window root "$work/shot.png"; convert "$work/shot.png" -trim +repage -strip -colors 128 "PNG8:$1"; }
  type_in_dialog() {
    dialog=$(window "^Otw") || return 1
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    sleep 0.4
    xdotool type --delay 5 "$1"
    sleep 0.3
    xdotool key Return
    # The first Return may only close the name completion list.
    sleep 0.5
    if xdotool search --onlyvisible --name "^Otw" >/dev/null 2>&1; then xdotool key Return; fi
  }
  press() { # focuses window $1 and presses keys there as the keyboard would
    local w=$1; shift
    xdotool windowactivate --sync "$w" 2>/dev/null || xdotool windowfocus --sync "$w" 2>/dev/null || true
    xdotool key "$@"
  }
  title() { xprop -id "$1" _NET_WM_NAME | sed "s/^[^\"]*\"//; s/\"$//"; }

  openbox >/dev/null 2>&1 & wm=$!
  sleep 0.5
  cd "$work"
  "$bin" & pid=$!
  win=$(window "ZarvoPaker     www") || fail "no window"
  sleep 0.5

  # 1. raport.txt, then raport.md: the second asks before replacing.
  press "$win" ctrl+p
  type_in_dialog "$work/raport.txt"
  for _ in $(seq 50); do [ -s raport.ZarvoPak ] && break; sleep 0.1; done
  [ -s raport.ZarvoPak ] || fail "raport.txt was not packed"
  cp raport.ZarvoPak first.ZarvoPak
  press "$win" ctrl+p
  type_in_dialog "$work/raport.md"
  box=$(window "^ZarvoPaker$") || fail "no question before replacing raport.ZarvoPak"
  sleep 0.5
  shot "$doc/replace-question.png"
  press "$box" Return
  gone "^ZarvoPaker$" || fail "the question stayed"
  sleep 0.3
  cmp -s raport.ZarvoPak first.ZarvoPak || fail "raport.ZarvoPak changed although the answer was Anuluj"
  echo "1. replacing raport.ZarvoPak asked first; Enter left it byte for byte" >&2

  # 2. A picture, typed in the dialog: refused, nothing packed.
  press "$win" ctrl+p
  type_in_dialog "$work/obraz.png"
  box=$(window "^ZarvoPaker$") || fail "no message for obraz.png"
  sleep 0.5
  shot "$doc/not-text.png"
  press "$box" Return
  gone "^ZarvoPaker$" || fail "the message stayed"
  [ ! -e obraz.ZarvoPak ] || fail "obraz.png was packed"
  #    ... and named on the command line, as a drop.
  "$bin" "$work/obraz.png" & pid2=$!
  window "^ZarvoPaker$" >/dev/null || fail "no message for obraz.png on the command line"
  stop $pid2
  [ ! -e obraz.ZarvoPak ] || fail "obraz.png was packed"
  echo "2. obraz.png was refused, from the dialog and the command line, and nothing packed" >&2

  # 3. Typed changes are not lost on Ctrl+Q.
  press "$win" ctrl+o
  type_in_dialog "$work/notatki.ZarvoPak"
  sleep 0.8
  case "$(title "$win")" in notatki.ZarvoPak*) ;; *) fail "the title does not name notatki.ZarvoPak: $(title "$win")";; esac
  xdotool mousemove --window "$win" 200 150 click 1
  xdotool type --delay 20 "dopisek "
  sleep 0.3
  case "$(title "$win")" in "notatki.ZarvoPak*"*) ;; *) fail "the title shows no change: $(title "$win")";; esac
  press "$win" ctrl+q
  box=$(window "^ZarvoPaker$") || fail "no question on Ctrl+Q"
  sleep 0.5
  shot "$doc/unsaved-question.png"
  press "$box" Escape
  gone "^ZarvoPaker$" || fail "the question stayed"
  kill -0 $pid 2>/dev/null || fail "the window closed although the answer was Anuluj"
  press "$win" ctrl+q
  box=$(window "^ZarvoPaker$") || fail "no question on the second Ctrl+Q"
  press "$box" alt+o
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  ! kill -0 $pid 2>/dev/null || fail "Odrzuć zmiany did not close the window"
  wait $pid || true
  echo "3. Ctrl+Q with typed text asked; Esc kept the window, Odrzuć zmiany closed it" >&2

  # 4. 64 MiB of one line, as a file manager opens it.
  start=$(date +%s.%N)
  "$bin" "$work/wiersz.ZarvoPak" & pid=$!
  win=$(window "wiersz.ZarvoPak" 1200) || fail "wiersz.ZarvoPak was not shown"
  shown=$(date +%s.%N)
  sleep 0.5
  echo "4. 64 MiB on one line shown after $(awk -v a="$start" -v b="$shown" "BEGIN { printf \"%.1f\", b - a }") s," \
    "peak memory $(awk "/VmHWM/ {print \$2, \$3}" /proc/$pid/status)" >&2
  stop $pid
  kill $wm 2>/dev/null || true
' sh "$bin" "$work" "$doc" "$PWD/scripts"

xvfb-run -a -s '-screen 0 1024x600x24 -nolisten tcp' bash -eu -c '
  bin=$1
  fail() { echo "FAIL: $*" >&2; exit 1; }
  . "$2/x-helpers.sh"
  inside() { # the window $1 with its frame lies within 1024x600
    info=$(xwininfo -id "$1")
    X=$(awk "/Absolute upper-left X/ {print \$NF}" <<<"$info")
    Y=$(awk "/Absolute upper-left Y/ {print \$NF}" <<<"$info")
    WIDTH=$(awk "/Width:/ {print \$NF}" <<<"$info")
    HEIGHT=$(awk "/Height:/ {print \$NF}" <<<"$info")
    read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed "s/.*= //; s/,//g")
    [ $((X - l)) -ge 0 ] && [ $((Y - t)) -ge 0 ] && [ $((X + WIDTH + r)) -le 1024 ] && [ $((Y + HEIGHT + b)) -le 600 ] ||
      fail "$2 at ${X},${Y} ${WIDTH}x${HEIGHT} (frame $l $r $t $b) leaves the 1024x600 screen"
  }
  openbox >/dev/null 2>&1 & wm=$!
  sleep 0.5
  QT_SCALE_FACTOR=2 "$bin" & pid=$!
  win=$(window "ZarvoPaker     www") || fail "no window at scale 2"
  sleep 1.5
  inside "$win" "the window"
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  xdotool key ctrl+p
  dialog=$(window "^Otw") || fail "no file dialog at scale 2"
  sleep 1
  inside "$dialog" "the file dialog"
  echo "5. at 1024x600 and scale 2 the window and its file dialog fit the screen" >&2
  kill $pid $wm 2>/dev/null || true
' sh "$bin" "$PWD/scripts"
echo ok
