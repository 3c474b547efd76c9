#!/usr/bin/env bash
# lantrell against nginx over loopback, in one run:
#   - download throughput of a 1 GiB file from lantrell and from nginx (target: lantrell >= 0.9 of nginx)
#   - upload throughput of the same file to lantrell
#   - the time to list a directory of 10,000 entries (target: <= 30 ms)
#
#   bench/lantrell_bench.sh [BUILD_DIR]     (default build/; builds lantrell and filemanager_bench)
#
# nginx is the Debian package's binary, run from a private folder with its own configuration:
# when it is not installed, the package is fetched with apt-get download and unpacked, never
# installed, so no service is started. curl is the client for both servers.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=5

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target lantrell filemanager_bench >/dev/null

work=$(mktemp -d /tmp/lantrell-bench-XXXXXX)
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

mkdir -p "$work/files" "$work/nginx/logs"
head -c 1073741824 /dev/zero >"$work/files/big.bin"

lport=$(free_port)
"$build/lantrell" -dir "$work/files" -port "$lport" -user bench -pass bench >/dev/null 2>&1 &
pids+=($!)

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
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    server {
        listen 127.0.0.1:$nport;
        root $work/files;
    }
}
EOF
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/logs/error.log" &
pids+=($!)
wait_port "$lport"
wait_port "$nport"

# One transfer's speed in MB/s; curl's own figure is bytes per second.
speed() {
  local field=$1
  shift
  curl -sS -o /dev/null -w "%{$field}\n" "$@" | awk '{ printf "%.0f\n", $1 / 1e6 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The two servers take turns, so a slow moment of this machine falls on both alike.
: >"$work/lantrell.dl" && : >"$work/nginx.dl" && : >"$work/upload"
for _ in $(seq $runs); do
  speed speed_download -u bench:bench "http://127.0.0.1:$lport/api/download?name=big.bin" >>"$work/lantrell.dl"
  speed speed_download "http://127.0.0.1:$nport/big.bin" >>"$work/nginx.dl"
done
for _ in $(seq $runs); do
  speed speed_upload -u bench:bench -F "file=@$work/files/big.bin" "http://127.0.0.1:$lport/api/upload?dir=uploaded" \
    >>"$work/upload"
done
lantrell_dl=$(median <"$work/lantrell.dl")
nginx_dl=$(median <"$work/nginx.dl")
upload=$(median <"$work/upload")

echo "download 1 GiB, lantrell: $lantrell_dl MB/s"
echo "download 1 GiB, nginx:    $nginx_dl MB/s"
awk -v l="$lantrell_dl" -v n="$nginx_dl" 'BEGIN { printf "download ratio lantrell/nginx: %.2f (target >= 0.90)\n", l / n }'
echo "upload 1 GiB, lantrell:   $upload MB/s"
"$build/bench/filemanager_bench" --benchmark_filter='BM_ListDirectory/' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | awk '/_median/ { print "list 10,000 entries (median): " $2 " " $3 " (target <= 30 ms)" }'
