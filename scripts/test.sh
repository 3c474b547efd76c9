#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test. Warnings are errors here.
#   scripts/test.sh         every test, built with AddressSanitizer and UndefinedBehaviorSanitizer
#                           (in build-asan/): a memory error or undefined behaviour fails the test
#   scripts/test.sh --tsan  everything built by clang-16 with ThreadSanitizer (in build-tsan/), and
#                           the tests of the programs whose code starts threads
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

ctest_args=() runner=()
case ${1:-} in
  "")
    dir=build-asan
    # A hang is still caught; a loaded 2-core machine runs the slowest sandboxed tests for minutes.
    flags=(-DCMAKE_BUILD_TYPE=Debug -DTV_SANITIZE=ON -DTV_BENCH=OFF -DTV_TEST_TIMEOUT=900)
    ;;
  --tsan)
    dir=build-tsan
    # clang-16, so this build also shows a second compiler's warnings on everything GCC builds.
    # -O1: unoptimised, ThreadSanitizer runs the suite several times slower; line tables are all
    # its reports need.
    flags=(-DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=None
      "-DCMAKE_C_FLAGS=-O1 -g1" "-DCMAKE_CXX_FLAGS=-O1 -g1" -DTV_TSAN=ON -DTV_TEST_TIMEOUT=900)
    programs=(platform_tests http_tests logger_tests dhns_tests service_tests server_tests filemanager_tests)
    ctest_args=(-L "^($(IFS='|'; echo "${programs[*]}"))\$")
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
    # Its fixed shadow layout can clash with a kernel's wider address randomisation; without
    # randomisation (for this run and the processes it starts) it always fits.
    runner=(setarch "$(uname -m)" -R)
    ;;
  *)
    echo "usage: scripts/test.sh [--tsan]" >&2
    exit 2
    ;;
esac
cmake -S . -B "$dir" -G Ninja -DTV_WERROR=ON -DTV_CCACHE=ON "${flags[@]}" >/dev/null
cmake --build "$dir"
"${runner[@]}" ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" "${ctest_args[@]}"
