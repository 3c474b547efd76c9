#!/usr/bin/env bash
# Sets up the machine, builds the programs and runs them against the demo router tree.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tarnvale
./build/tarnvale version
