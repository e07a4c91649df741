#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing.
# As root it runs apt-get; otherwise it prints the line to run and fails.
# A package whose triggers are still pending is installed; while another
# apt or dpkg holds the package manager's lock, it waits (up to 10 minutes).
set -euo pipefail

packages=(cmake ninja-build g++ clang qt6-base-dev libgtest-dev libgmock-dev
  libbenchmark-dev nlohmann-json3-dev xvfb xauth x11-utils
  fonts-dejavu-core man-db groff-base qt6-translations-l10n liblz4-dev zlib1g-dev
  libzstd-dev libxxhash-dev lintian dpkg-dev file pkgconf python3 python3-pytest
  emscripten chromium chromium-driver python3-selenium)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null |
    grep -Eq 'install ok (installed|triggers-pending|triggers-awaited)' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:" >&2
  echo "  $line" >&2
  exit 1
fi
echo "Installing: ${missing[*]}" >&2
wait_lock=(-o DPkg::Lock::Timeout=600)
# apt-get update takes the package lists' lock, which the timeout may not
# cover: tried again while the failure is another's lock.
for try in $(seq 60); do
  if err=$(apt-get "${wait_lock[@]}" update -qq 2>&1); then break; fi
  if ! grep -qi 'lock' <<<"$err" || [ "$try" -eq 60 ]; then echo "$err" >&2; exit 1; fi
  echo "Waiting for the package manager's lock..." >&2
  sleep 10
done
DEBIAN_FRONTEND=noninteractive apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
