#!/usr/bin/env bash
# The build users make: Release (-O3), programs only, warnings as errors, in build-release/.
# Then installs it into a scratch folder and checks that the programs and the vendor table
# are where the install rule puts them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTV_WERROR=ON -DTV_CCACHE=ON -DTV_TESTS=OFF -DTV_BENCH=OFF >/dev/null
cmake --build build-release
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tarnvale-install-XXXXXX")
trap 'rm -rf -- "$prefix"' EXIT
cmake --install build-release --prefix "$prefix" >/dev/null
for f in bin/tarnvale bin/lantrell share/tarnvale/manuf; do
  [[ -s $prefix/$f ]] || { echo "release: the install has no $f" >&2; exit 1; }
done
echo "release: built and installed bin/tarnvale, bin/lantrell, share/tarnvale/manuf"
