#!/usr/bin/env bash
# Start-to-exit time of the short sub-commands of tarnvale:
#   - a hook sub-command (`uciChange`) delivering its notice to `tarnvale serve` over the unix
#     socket and printing the reply: target at most 5 ms; the peer is curl posting the same
#     notice on the same socket, and /bin/true gives the cost of starting any process;
#   - `version` with the full MAC vendor table (Wireshark's manuf, about 2 MB) against no table
#     at all: the loader that every run starts must not hold a short sub-command's exit, so the
#     two should take the same time.
# Everything runs inside the test sandbox on the demo router tree with namespace access on;
# each figure is the median, 90th percentile and maximum of RUNS runs (default 200).
#   bench/subcommand_bench.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-200}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/subcommand_bench.sh [RUNS]" >&2; exit 2; }
manuf=/usr/share/wireshark/manuf
[[ -r $manuf ]] || { echo "subcommand_bench: no vendor table at $manuf (Debian package libwireshark-data)" >&2; exit 2; }

scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tarnvale fake_ubus fake_uci >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnvale-subcommand-bench-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
cp -a tests/fixtures/demo "$work/tree"
printf "config tarnvale 'main'\n\toption disable_dhns '0'\n" >"$work/tree/etc/config/tarnvale"
cp "$manuf" "$work/big-manuf"
mkdir -p "$work/tools" "$work/state"
ln -s "$PWD/$build/tarnvale" "$work/tools/tarnvale"
ln -s "$(command -v curl)" "$work/tools/curl"

bash tests/sandbox/run --fixture "$work/tree" --fakes "$PWD/$build/fakes/bin" --path "$work/tools" \
    --state "$work/state" -- bash "$PWD/bench/subcommand/inside.sh" "$runs" "$work/big-manuf"
