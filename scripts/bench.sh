#!/usr/bin/env bash
# Builds and runs every benchmark: the Google Benchmark programs (bench/*_bench.cc)
# and the whole-process benchmarks (bench/*.sh). Results go to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --bench
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_CCACHE=ON >/dev/null
cmake --build build
for src in bench/*_bench.cc; do
  prog=build/bench/$(basename "${src%.cc}")
  echo "== $(basename "$prog")"
  "$prog" --benchmark_min_time=0.2
done
for script in bench/*.sh; do
  [[ -e $script ]] || continue
  echo "== $(basename "$script")"
  bash "$script"
done
