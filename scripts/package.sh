#!/usr/bin/env bash
# Builds the Debian packages in build/ and checks them with lintian:
#   zarvopak, zarvopaker, libzarvopak<N>, libzarvopak-dev, python3-zarvopak
# Fails when lintian reports an error; its warnings are printed.
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release
cd build
rm -f ./*.deb
cpack -G DEB | grep -E 'generated|Error' || true
shopt -s nullglob
debs=(./*.deb)
[ "${#debs[@]}" -eq 5 ] || { echo "package.sh: expected 5 packages, got ${#debs[@]}" >&2; exit 1; }
for deb in "${debs[@]}"; do
    dpkg-deb --field "$deb" Package Version Depends
    echo
done
# Root runs lintian as well; say nothing about it.
report=$(lintian --tag-display-limit 0 "${debs[@]}" 2>&1 | grep -v 'running with root privileges' || true)
[ -n "$report" ] && echo "$report"
if grep -q '^E:' <<<"$report"; then
    echo "package.sh: lintian reports errors" >&2
    exit 1
fi
echo "package.sh: ${#debs[@]} packages, no lintian error"
