#!/usr/bin/env bash
# The build users make: Release (-O3), warnings as errors, in build-release/. Installs it into a
# scratch folder and checks that the programs and the vendor table are where the install rule
# puts them; then runs the server's resident-memory tests, which the sanitizer builds skip, on
# the server as users build it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTV_WERROR=ON -DTV_CCACHE=ON -DTV_BENCH=OFF >/dev/null
cmake --build build-release --target tarnvale lantrell http_tests
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tarnvale-install-XXXXXX")
trap 'rm -rf -- "$prefix"' EXIT
cmake --install build-release --prefix "$prefix" >/dev/null
for f in bin/tarnvale bin/lantrell share/tarnvale/manuf; do
  [[ -s $prefix/$f ]] || { echo "release: the install has no $f" >&2; exit 1; }
done
ctest --test-dir build-release --output-on-failure \
  -R '^ServerLimits\.(StalledLargeHeadsHoldLittleMemory|MemoryComesBackAfterConnectionsClose)$'
echo "release: built and installed bin/tarnvale, bin/lantrell, share/tarnvale/manuf; the memory tests passed"
