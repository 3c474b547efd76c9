#!/usr/bin/env bash
# The login gate of `tarnvale serve` under load, with its 2 s session cache
# (TARNVALE_SESSION_CACHE_MS=2000):
#   - the gated route (the CPU temperature, a confirmed session) against an ungated answer
#     (404 for an unknown path), 16 connections each: the gated rate should be at least 0.9
#     of the ungated one;
#   - the slowest request while the cache expires again and again under 16 and under 600
#     connections, and how many times the session store (`ubus`) was asked meanwhile: one
#     question per expiry, not one per waiting request.
# Everything runs inside the test sandbox on the demo router tree, with the fake ubus as the
# session store, as bench/server_bench.sh does; wrk drives each case for SECONDS (default 10,
# at least 4 expiries) with 2 threads. Installs wrk (a Debian package) when it is missing.
#   bench/gate_bench.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
duration=${1:-10}
[[ $duration =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/gate_bench.sh [SECONDS]" >&2; exit 2; }

if ! command -v wrk >/dev/null; then
    echo "gate_bench: installing wrk"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends wrk >/dev/null
fi

scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tarnvale fake_ubus >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnvale-gate-bench-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
cp -a tests/fixtures/demo "$work/tree"
mkdir -p "$work/tools"
ln -s "$PWD/$build/tarnvale" "$work/tools/tarnvale"
ln -s "$(command -v wrk)" "$work/tools/wrk"
ln -s "$(command -v curl)" "$work/tools/curl"

bash tests/sandbox/run --fixture "$work/tree" --fakes "$PWD/$build/fakes/bin" --path "$work/tools" \
    -- bash "$PWD/bench/gate/inside.sh" "$duration"
