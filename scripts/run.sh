#!/usr/bin/env bash
# Builds the ZarvoPaker window into build/ (only what it needs: no tests or
# benchmarks) and starts it; arguments go to the window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target ZarvoPaker
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display here. Run the window under Xvfb instead:" >&2
  echo "  xvfb-run -a build/bin/ZarvoPaker" >&2
  echo "or use the command-line packer: build/bin/zarvopak --help" >&2
  exit 1
fi
exec build/bin/ZarvoPaker "$@"
