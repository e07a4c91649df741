#!/usr/bin/env bash
# Builds everything and runs every test.
#   scripts/test.sh              Release build in build/
#   scripts/test.sh --sanitize   the same tests under AddressSanitizer and
#                                UndefinedBehaviorSanitizer, in build-asan/
# The plain run also builds the web page (build-web/site/) and tests it in
# headless Chromium against the Release build's zarvopak.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

preset=release
[ "${1:-}" = "--sanitize" ] && preset=asan

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"

if [ "$preset" = release ]; then
  if command -v em++ >/dev/null || [ -n "${CI:-}" ]; then
    scripts/web.sh build
    /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/web
  else
    echo "SKIPPED: the web page's build and browser tests (em++ not found; scripts/deps.sh installs emscripten as root)" >&2
  fi
fi
