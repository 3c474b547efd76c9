#!/usr/bin/env bash
# The clang-16 build CI makes besides GCC's (scripts/test.sh, scripts/release.sh): everything,
# tests and benchmarks included (no other CI build compiles the benchmarks), unoptimised and
# without sanitizers, warnings as errors, in build-clang/. It then runs the tests that the
# sanitizer builds skip: the server's resident memory under load.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Build type None: no optimisation and no debug information, the cheapest build that still
# shows every warning clang gives.
cmake -S . -B build-clang -G Ninja -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCMAKE_BUILD_TYPE=None -DTV_WERROR=ON -DTV_CCACHE=ON >/dev/null
cmake --build build-clang
ctest --test-dir build-clang --output-on-failure \
  -R '^ServerLimits\.(StalledLargeHeadsHoldLittleMemory|MemoryComesBackAfterConnectionsClose)$'
echo "builds: clang-16 built without warnings; the memory tests passed"
