#!/usr/bin/env bash
# The web page: the core in WebAssembly with a page around it, in build-web/site/.
#   scripts/web.sh build          builds the site (needs Debian's emscripten)
#   scripts/web.sh serve [PORT]   serves it on 127.0.0.1 (port 8000 by default)
#                                 and prints the address; Ctrl-C stops it
#   scripts/web.sh screenshot     retakes doc/web.png in headless Chromium
#                                 (after build and a Release build of zarvopak)
# The site is static and needs no network when it runs: any static server
# that sends .wasm as application/wasm serves it as well.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's emscripten finds Debian's acorn only here.
export NODE_PATH=/usr/share/nodejs

case "${1:-}" in
build)
  if ! command -v em++ >/dev/null; then
    echo "web.sh: em++ not found; scripts/deps.sh installs emscripten (as root)" >&2
    exit 1
  fi
  cmake --preset web >/dev/null
  cmake --build --preset web
  echo "site: build-web/site/ ($(stat -c %s build-web/site/zarvopak-core.wasm) bytes of wasm)"
  ;;
serve)
  port="${2:-8000}"
  [ -f build-web/site/index.html ] || "$0" build
  echo "http://127.0.0.1:$port/"
  exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
  ;;
screenshot)
  exec /usr/bin/python3 tests/web/screenshot.py
  ;;
*)
  echo "usage: scripts/web.sh build | serve [PORT] | screenshot" >&2
  exit 2
  ;;
esac
