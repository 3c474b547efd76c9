#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test. Warnings are errors here.
#   scripts/test.sh             the normal build, in build/
#   scripts/test.sh --sanitize  AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/
#   scripts/test.sh --tsan      ThreadSanitizer, in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

dir=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
ctest_args=() runner=()
case ${1:-} in
  "") ;;
  --sanitize)
    dir=build-asan
    flags=(-DCMAKE_BUILD_TYPE=Debug -DTV_SANITIZE=ON -DTV_BENCH=OFF)
    ;;
  --tsan)
    # Optimised: under ThreadSanitizer an unoptimised build runs the suite several times slower.
    dir=build-tsan
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_TSAN=ON -DTV_BENCH=OFF -DTV_TEST_TIMEOUT=900)
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
    # ThreadSanitizer holds a signal back until the interrupted call returns; a signal that finds
    # `tarnvale serve` waiting in accept4 (restarted after it) is never handled there.
    ctest_args=(-E '^Serve\.StopsInOrderOnSigtermAndSigint$')
    # Its fixed shadow layout can clash with a kernel's wider address randomisation; without
    # randomisation (for this run and the processes it starts) it always fits.
    runner=(setarch "$(uname -m)" -R)
    ;;
  *)
    echo "usage: scripts/test.sh [--sanitize | --tsan]" >&2
    exit 2
    ;;
esac
# Tests that watch a peer's view of time (a server noticing a closed connection, a wait of a
# few hundred milliseconds) can miss it on a small machine running several suites at once; one
# more try tells such lag from a race, which fails again. The first failure stays in the log.
ctest_args+=(--repeat until-pass:2)
cmake -S . -B "$dir" -G Ninja -DTV_WERROR=ON "${flags[@]}" >/dev/null
cmake --build "$dir"
"${runner[@]}" ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" "${ctest_args[@]}"
