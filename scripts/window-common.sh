# Sourced by the scripts that drive the real window under Xvfb: the built
# programs, and a check that the tools named as arguments are there.
bin=$PWD/build/bin/ZarvoPaker
cli=$PWD/build/bin/zarvopak
doc=$PWD/doc
for f in "$bin" "$cli"; do
  [ -x "$f" ] || { echo "No $f: build first (cmake --preset release && cmake --build build)" >&2; exit 1; }
done
for tool in "$@"; do
  command -v "$tool" >/dev/null || { echo "Missing $tool (packages xvfb, openbox, xdotool, imagemagick, x11-utils)" >&2; exit 1; }
done
