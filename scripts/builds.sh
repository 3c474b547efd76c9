#!/usr/bin/env bash
# The builds CI compiles besides the tested one and Release (scripts/release.sh), warnings as
# errors in each: MinSizeRel with GCC (the programs, in build-minsize/), and clang-16
# (everything, tests included but not run, in build-clang/): a second compiler's warnings.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-minsize -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DTV_WERROR=ON -DTV_TESTS=OFF -DTV_BENCH=OFF \
  >/dev/null
cmake --build build-minsize
cmake -S . -B build-clang -G Ninja -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_WERROR=ON -DTV_BENCH=OFF >/dev/null
cmake --build build-clang
echo "builds: MinSizeRel (GCC) and clang-16 built without warnings"
