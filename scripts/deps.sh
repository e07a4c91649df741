#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing.
# As root it runs apt-get; otherwise it prints the line to run and fails.
set -euo pipefail

packages=(cmake ninja-build g++ clang qt6-base-dev libgtest-dev libgmock-dev
  libbenchmark-dev nlohmann-json3-dev xvfb xauth x11-utils
  fonts-dejavu-core man-db groff-base qt6-translations-l10n liblz4-dev zlib1g-dev
  libzstd-dev libxxhash-dev lintian dpkg-dev file pkgconf)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:" >&2
  echo "  $line" >&2
  exit 1
fi
echo "Installing: ${missing[*]}" >&2
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
