#!/usr/bin/env bash
# lantrell's archive packing against the usual tools, in one run, on one 256 MiB tree:
#   - zip:    POST /api/compress with "zip"    against `zip -r -q` (both Deflate at level 6)
#   - tar.xz: POST /api/compress with "tar.xz" against `tar -cJf` (both XZ preset 6, one thread)
# Each figure is MiB of source per second (median of RUNS runs), and the ratio lantrell/tool.
#
#   bench/archive_bench.sh [BUILD_DIR] [RUNS]     (defaults build/ and 3; builds lantrell)
#
# The tree: 64 files of about 4 MiB in 8 folders, half of them text-like (base64 lines,
# which compress about 4:3), half random bytes, so neither compressor wins by skipping work.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target lantrell >/dev/null
for tool in zip tar xz curl python3; do
  command -v "$tool" >/dev/null || { echo "archive_bench: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/archive-bench-XXXXXX)
pid=
cleanup() {
  [[ -z $pid ]] || kill "$pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/files/tree"
for d in $(seq 8); do
  mkdir -p "$work/files/tree/d$d"
  for f in $(seq 8); do
    if ((f % 2)); then
      head -c 3100000 /dev/urandom | base64 >"$work/files/tree/d$d/text$f.txt"
    else
      head -c 4194304 /dev/urandom >"$work/files/tree/d$d/random$f.bin"
    fi
  done
done
tree_mib=$(du -sm --apparent-size "$work/files/tree" | cut -f1)

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$build/lantrell" -dir "$work/files" -port "$port" -user bench -pass bench >/dev/null 2>&1 &
pid=$!
for _ in $(seq 200); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.05
done

# Seconds that a command takes, to the millisecond.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}
lantrell_pack() {
  local reply
  reply=$(curl -sS -u bench:bench -X POST --data-binary \
    "{\"paths\":[\"tree\"],\"target\":\"out.$1\",\"format\":\"$1\"}" "http://127.0.0.1:$port/api/compress")
  [[ $reply == '{"success":true}' ]] || { echo "lantrell: $reply" >&2; return 1; }
}
tool_pack() {
  case $1 in
    zip) (cd "$work/files" && zip -r -q -6 "$work/tool.zip" tree) ;;
    tar.xz) tar -C "$work/files" -cJf "$work/tool.tar.xz" tree ;;
  esac
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for format in zip tar.xz; do
  : >"$work/ours" && : >"$work/theirs"
  # Taking turns, so a slow moment of this machine falls on both alike.
  for _ in $(seq "$runs"); do
    rm -f "$work/files/out.$format" "$work/tool.$format"
    seconds lantrell_pack "$format" >>"$work/ours"
    seconds tool_pack "$format" >>"$work/theirs"
  done
  ours=$(median <"$work/ours")
  theirs=$(median <"$work/theirs")
  tool=$([[ $format == zip ]] && echo "zip -r" || echo "tar -J")
  size_ours=$(stat -c %s "$work/files/out.$format")
  size_theirs=$(stat -c %s "$work/tool.$format")
  awk -v m="$tree_mib" -v o="$ours" -v t="$theirs" -v f="$format" -v tool="$tool" -v so="$size_ours" \
    -v st="$size_theirs" 'BEGIN {
      printf "%-6s %d MiB, lantrell: %6.1f MiB/s (%.0f MiB out)\n", f, m, m / o, so / 1048576
      printf "%-6s %d MiB, %-8s %6.1f MiB/s (%.0f MiB out)\n", f, m, tool ":", m / t, st / 1048576
      printf "%-6s throughput ratio lantrell/%s: %.2f\n", f, tool, t / o
    }'
done
