#!/usr/bin/env bash
# lantrell against nginx over loopback, in one run, each case alternating with its peer:
#   - download of a 1 GiB file (target: lantrell's speed >= 0.9 of nginx's);
#   - upload of the same file: lantrell's /api/upload (a multipart form, the folder first as
#     the page sends it) against nginx PUT (dav_methods PUT) into the same disk (target: time
#     <= 1.0 of nginx's). lantrell's write_bytes (/proc/PID/io) must grow by 1 GiB once, and
#     while it uploads it may hold nothing open under /tmp (on the router /tmp is memory);
#   - listing a folder of 1,000, 10,000 and 100,000 entries: /api/list against nginx
#     autoindex, each the mean of the faster half of several requests on one connection
#     (targets: 10,000 <= 1.0 of nginx's time, 1,000 <= 1.2).
# Ratios are lantrell's time over nginx's, per repetition and their median.
#
#   bench/lantrell_bench.sh [BUILD_DIR [REPETITIONS]]     (default build-bench/, 3)
#
# Both servers and curl run on cores $BENCH_CPUS (default 2,3). The files live under
# $BENCH_DIR (default /var/tmp: a disk, not memory). nginx is the Debian package's binary, run
# from a private folder with its own configuration: when it is not installed, the package is
# fetched with apt-get download and unpacked, never installed, so no service is started.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${2:-3}
cpus=${BENCH_CPUS:-2,3}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/lantrell_bench.sh [BUILD_DIR [REPETITIONS]]" >&2; exit 2; }

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target lantrell >/dev/null

work=$(mktemp -d "${BENCH_DIR:-/var/tmp}/lantrell-bench-XXXXXX")
chmod 755 "$work"  # nginx workers run as an unprivileged user
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

nginx_bin=$(command -v nginx || true)
if [[ -z $nginx_bin ]]; then
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/lantrell-bench
  if [[ ! -x $cache/root/usr/sbin/nginx ]]; then
    mkdir -p "$cache"
    (cd "$cache" && apt-get download nginx >/dev/null 2>&1 && dpkg-deb -x nginx_*.deb root)
  fi
  nginx_bin=$cache/root/usr/sbin/nginx
fi

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() {
  for _ in $(seq 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.05
  done
  echo "port $1 did not open" >&2
  return 1
}
# The servers are started by taskset itself, so that $! is the server and the cleanup ends it.
pinned() { taskset -c "$cpus" "$@"; }

files=$work/files
mkdir -p "$files/up-lantrell" "$files/up-nginx" "$work/nginx/logs"
big=$work/big.bin
head -c 1073741824 /dev/urandom >"$big"
cp "$big" "$files/big.bin"
# Folders as a download folder looks: a tenth of the entries are folders.
python3 - "$files" <<'EOF'
import os, sys
for n in (1000, 10000, 100000):
    d = os.path.join(sys.argv[1], "list%d" % n)
    os.mkdir(d)
    for i in range(n):
        p = os.path.join(d, "Entry %06d Name.txt" % i)
        if i % 10 == 0:
            os.mkdir(p)
        else:
            open(p, "w").close()
EOF

lport=$(free_port)
taskset -c "$cpus" "$build/lantrell" -dir "$files" -port "$lport" -user bench -pass bench >/dev/null 2>&1 &
lpid=$!
pids+=($lpid)

nport=$(free_port)
cat >"$work/nginx/nginx.conf" <<EOF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 64; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    client_max_body_size 0;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    server {
        listen 127.0.0.1:$nport;
        root $files;
        autoindex on;
        dav_methods PUT;
        dav_access user:rw group:rw all:rw;
    }
}
EOF
chmod 777 "$files/up-nginx"
taskset -c "$cpus" "$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/logs/error.log" &
pids+=($!)
wait_port "$lport"
wait_port "$nport"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# One case: the per-repetition ratios and their median, then the target.
report() {
  local name=$1 target=$2
  local med
  med=$(median <"$work/$name.ratios")
  printf '%-22s ratios %s  median %s  (target %s)\n' "$name" "$(tr '\n' ' ' <"$work/$name.ratios")" "$med" "$target"
}

# Download: seconds for the whole file.
dl_time() { pinned curl -sS -o /dev/null -w '%{time_total}\n' "$@"; }
: >"$work/download.ratios"
for _ in $(seq "$runs"); do
  l=$(dl_time -u bench:bench "http://127.0.0.1:$lport/api/download?name=big.bin")
  n=$(dl_time "http://127.0.0.1:$nport/big.bin")
  ratio "$l" "$n" >>"$work/download.ratios"
  echo >>"$work/download.ratios"
done
report download "time <= 1.11 (speed >= 0.9)"

# Upload: lantrell's write_bytes grow by the file once, and nothing of its is under /tmp.
write_bytes() { awk '/^write_bytes/ { print $2 }' "/proc/$lpid/io"; }
: >"$work/upload.ratios"
: >"$work/upload.io"
for _ in $(seq "$runs"); do
  rm -f "$files/up-lantrell/big.bin" "$files/up-nginx/big.bin"
  sync
  before=$(write_bytes)
  pinned curl -sS -o "$work/upload.reply" -w '%{time_total}\n' -u bench:bench -F dir=up-lantrell \
    -F "file=@$big" "http://127.0.0.1:$lport/api/upload" >"$work/upload.time" &
  upload=$!
  : >"$work/upload.tmp"
  while kill -0 "$upload" 2>/dev/null; do
    { find "/proc/$lpid/fd" -lname '/tmp/*' -printf '%l\n' 2>/dev/null || true; } >>"$work/upload.tmp"
    sleep 0.05
  done
  wait "$upload"
  l=$(cat "$work/upload.time")
  grep -q '"success":true' "$work/upload.reply" || { echo "lantrell upload failed: $(cat "$work/upload.reply")" >&2; exit 1; }
  echo "$(($(write_bytes) - before)) $(sort -u "$work/upload.tmp" | wc -l)" >>"$work/upload.io"
  n=$(pinned curl -sS -o /dev/null -w '%{time_total}\n' -T "$big" "http://127.0.0.1:$nport/up-nginx/big.bin")
  cmp -s "$big" "$files/up-lantrell/big.bin" && cmp -s "$big" "$files/up-nginx/big.bin" ||
    { echo "an uploaded file differs from the original" >&2; exit 1; }
  ratio "$l" "$n" >>"$work/upload.ratios"
  echo >>"$work/upload.ratios"
done
report upload "<= 1.00"
# Written once: 1 GiB and at most 1 % more (the folder's metadata), never twice.
while read -r bytes tmp; do
  verdict=$(awk -v b="$bytes" -v t="$tmp" 'BEGIN { print (b >= 1073741824 && b <= 1.01 * 1073741824 && t == 0) ? "ok" : "NOT MET" }')
  printf '  lantrell wrote %d bytes (%.3f GiB), %d file(s) open under /tmp: %s\n' "$bytes" \
    "$(awk -v b="$bytes" 'BEGIN { print b / 1073741824 }')" "$tmp" "$verdict"
done <"$work/upload.io"

# Listing: the mean of the faster half of COUNT requests on one connection, in ms.
list_ms() {
  local count=$1 url=$2
  shift 2
  local args=()
  for _ in $(seq "$count"); do args+=(-o /dev/null "$url"); done
  pinned curl -sS "$@" -w '%{time_total}\n' "${args[@]}" | sort -g | head -n $((count / 2)) |
    awk '{ s += $1 } END { printf "%.3f\n", s / NR * 1000 }'
}
for n in 1000 10000 100000; do
  count=$((n >= 100000 ? 6 : n >= 10000 ? 20 : 60))
  : >"$work/list$n.ratios"
  for _ in $(seq "$runs"); do
    l=$(list_ms "$count" "http://127.0.0.1:$lport/api/list?dir=list$n" -u bench:bench)
    x=$(list_ms "$count" "http://127.0.0.1:$nport/list$n/")
    ratio "$l" "$x" >>"$work/list$n.ratios"
    echo >>"$work/list$n.ratios"
    echo "  list $n: lantrell $l ms, nginx $x ms" >>"$work/list.times"
  done
done
report list1000 "<= 1.20"
report list10000 "<= 1.00"
report list100000 "(no target)"
cat "$work/list.times"
