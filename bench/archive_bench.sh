#!/usr/bin/env bash
# lantrell's archives against the usual tools, in one run, each case taking turns with its peer:
#   packing   POST /api/compress   zip: `zip -r -q -6`, tar.gz: `tar -czf` (gzip's default, level 6),
#                                  tar.xz: `tar -cJf` (XZ preset 6, one thread)
#   unpacking POST /api/decompress zip: `unzip -q`, tar.gz: `tar -xzf`, tar.xz: `tar -xJf`,
#                                  each reading the same archive into an empty folder
# on two trees:
#   small  2,000 files of 8 KiB in 20 folders (text-like: base64 lines, about 4:3 in Deflate)
#   large  64 files of about 4 MiB in 8 folders, half text-like, half random bytes
# Each line gives both times (median of RUNS runs) and the speed ratio lantrell/tool: above 1.0
# lantrell is faster.
#
#   bench/archive_bench.sh [BUILD_DIR] [RUNS]     (defaults build-release and 3; builds lantrell)
#
# Environment: CPUS pins lantrell and every tool to those cores (taskset -c CPUS), CASES picks
# cases ("small:zip:pack small:tar.gz:unpack ...", default all of them).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
runs=${2:-3}
cases=${CASES:-}
if [[ -z $cases ]]; then
  for tree in small large; do
    for format in zip tar.gz tar.xz; do cases+=" $tree:$format:pack $tree:$format:unpack"; done
  done
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target lantrell >/dev/null
for tool in zip unzip tar gzip xz curl python3; do
  command -v "$tool" >/dev/null || { echo "archive_bench: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done
pin=()
[[ -z ${CPUS:-} ]] || pin=(taskset -c "$CPUS")

work=$(mktemp -d /tmp/archive-bench-XXXXXX)
pid=
cleanup() {
  [[ -z $pid ]] || kill "$pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

files=$work/files
mkdir -p "$files/small" "$files/large"
for d in $(seq 20); do
  mkdir -p "$files/small/d$d"
  # One stream of base64 cut into 100 files of 8 KiB, so no two files are alike.
  head -c $((100 * 6144)) /dev/urandom | base64 -w 76 >"$work/stream"
  head -c $((100 * 8192)) "$work/stream" | split -b 8192 -d -a 3 - "$files/small/d$d/f"
done
rm "$work/stream"
for d in $(seq 8); do
  mkdir -p "$files/large/d$d"
  for f in $(seq 8); do
    if ((f % 2)); then
      head -c 3100000 /dev/urandom | base64 >"$files/large/d$d/text$f.txt"
    else
      head -c 4194304 /dev/urandom >"$files/large/d$d/random$f.bin"
    fi
  done
done

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"${pin[@]}" "$build/lantrell" -dir "$work" -port "$port" -user bench -pass bench >/dev/null 2>&1 &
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
api() {
  local reply
  reply=$(curl -sS -u bench:bench -X POST --data-binary "$2" "http://127.0.0.1:$port/api/$1")
  [[ $reply == '{"success":true}' ]] || { echo "lantrell: $reply" >&2; return 1; }
}
ours_pack() { api compress "{\"paths\":[\"$1\"],\"target\":\"out/ours.$2\",\"format\":\"$2\",\"workdir\":\"files\"}"; }
tool_pack() {
  case $2 in
    zip) (cd "$files" && "${pin[@]}" zip -r -q -6 "$work/files/out/tool.zip" "$1") ;;
    tar.gz) "${pin[@]}" tar -C "$files" -czf "$files/out/tool.tar.gz" "$1" ;;
    tar.xz) "${pin[@]}" tar -C "$files" -cJf "$files/out/tool.tar.xz" "$1" ;;
  esac
}
ours_unpack() { api decompress "{\"archive\":\"a.$1\",\"target\":\"un/ours\"}"; }
tool_unpack() {
  case $1 in
    zip) (cd "$work/un/tool" && "${pin[@]}" unzip -q a.zip) ;;
    tar.gz) (cd "$work/un/tool" && "${pin[@]}" tar -xzf a.tar.gz) ;;
    tar.xz) (cd "$work/un/tool" && "${pin[@]}" tar -xJf a.tar.xz) ;;
  esac
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-6s %-7s %-7s %10s %10s  %s\n' tree format case lantrell tool "ratio (tool time / lantrell time)"
for c in $cases; do
  IFS=: read -r tree format what <<<"$c"
  : >"$work/ours" && : >"$work/theirs"
  if [[ $what == unpack ]]; then
    # Both read the archive the tool made.
    mkdir -p "$files/out"
    tool_pack "$tree" "$format"
  fi
  # Taking turns, so a slow moment of this machine falls on both alike.
  for _ in $(seq "$runs"); do
    if [[ $what == pack ]]; then
      rm -rf "$files/out" && mkdir -p "$files/out"
      seconds ours_pack "$tree" "$format" >>"$work/ours"
      seconds tool_pack "$tree" "$format" >>"$work/theirs"
    else
      rm -rf "$work/un" && mkdir -p "$work/un/ours" "$work/un/tool"
      cp "$files/out/tool.$format" "$work/un/ours/a.$format"
      cp "$files/out/tool.$format" "$work/un/tool/a.$format"
      sync
      seconds ours_unpack "$format" >>"$work/ours"
      seconds tool_unpack "$format" >>"$work/theirs"
      cmp -s <(cd "$work/un/ours" && find . -type f -exec md5sum {} + | sort) \
        <(cd "$work/un/tool" && find . -type f -exec md5sum {} + | sort) ||
        { echo "archive_bench: $c unpacked differently" >&2; exit 1; }
    fi
  done
  ours=$(median <"$work/ours")
  theirs=$(median <"$work/theirs")
  awk -v tree="$tree" -v f="$format" -v w="$what" -v o="$ours" -v t="$theirs" \
    'BEGIN { printf "%-6s %-7s %-7s %9.3fs %9.3fs  %.2f\n", tree, f, w, o, t, t / o }'
done
