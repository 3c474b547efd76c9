#!/usr/bin/env bash
# Whole-process benchmark of `tarnvale serve`, beside nginx and a Go net/http server on the
# same loopback:
#   - idle resident memory of a freshly started `tarnvale serve`;
#   - an ungated answer (404 for an unknown path) against nginx serving a small static file,
#     both closing every connection after its reply, as our TCP listener does;
#   - a gated route (the CPU temperature) with a confirmed session, with the gate's session
#     cache on (TARNVALE_SESSION_CACHE_MS=2000) and off (0: every request asks `ubus`);
#   - the same ungated answer at 16, 512 and 2,000 concurrent connections against nginx and
#     Go net/http (bench/go_peer: Go's own 404, keep-alive off), in one run;
#   - resident memory before, during and after 8,000 idle connections, and with 400
#     connections stalled in a request head of 1 MiB (bench/conn_flood).
# Everything runs inside the test sandbox on the demo router tree, with the fake ubus as the
# session store; wrk drives each case for SECONDS (default 5).
#   bench/server_bench.sh [SECONDS [BUILD_DIR]]     (default build/)
# Installs wrk, nginx and golang-go (Debian packages) when they are missing; never starts
# nginx's service.
set -euo pipefail
cd "$(dirname "$0")/.."
duration=${1:-5}
build=${2:-build}
[[ $duration =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/server_bench.sh [SECONDS [BUILD_DIR]]" >&2; exit 2; }

missing=()
command -v wrk >/dev/null || missing+=(wrk)
[[ -x /usr/sbin/nginx ]] || missing+=(nginx)
command -v go >/dev/null || missing+=(golang-go)
if ((${#missing[@]})); then
    echo "server_bench: installing ${missing[*]}"
    # The package would start nginx's own service; a policy file forbids that for the install.
    policy=/usr/sbin/policy-rc.d own_policy=0
    if [[ ! -e $policy ]]; then
        printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod +x "$policy" && own_policy=1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    ((own_policy == 0)) || rm -f "$policy"
fi

scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tarnvale fake_ubus >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnvale-bench-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
mkdir -p "$work/tools" "$work/nginx" "$work/www"
# The Go programs have no dependencies: built offline, with a cache of their own.
for prog in go_peer conn_flood; do
    (cd "bench/$prog" && GOCACHE="$PWD/../../$build/go-cache" GOFLAGS=-mod=mod go build -o "$work/tools/$prog" .)
done
cp -a tests/fixtures/demo "$work/tree"
ln -s "$PWD/$build/tarnvale" "$work/tools/tarnvale"
ln -s "$(command -v wrk)" "$work/tools/wrk"
ln -s /usr/sbin/nginx "$work/tools/nginx"
ln -s "$(command -v curl)" "$work/tools/curl"
printf '404 page not found\n' >"$work/www/small.txt"
cat >"$work/nginx/nginx.conf" <<CONF
user root;
worker_processes auto;
worker_rlimit_nofile 16384;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 8192; }
http {
    access_log off;
    keepalive_timeout 0;
    server {
        listen 127.0.0.1:8080 backlog=4096;
        root $work/www;
    }
}
CONF

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
work=$1 duration=$2
# 2,000 client connections, as many on the server side, and the servers' own descriptors.
ulimit -n "$(ulimit -Hn)"
sid=dec0de00dec0de00dec0de00dec0de00
gated=/cgi-bin/luci/orvane/system/cpu/temperature/
up() { for ((i = 0; i < 200; i++)); do curl -s -o /dev/null "$1" && return 0; sleep 0.05; done; echo "no answer at $1" >&2; exit 1; }

TARNVALE_SESSION_CACHE_MS=2000 tarnvale serve --addr 127.0.0.1:3038 >/dev/null 2>&1 &
cached=$!
TARNVALE_SESSION_CACHE_MS=0 tarnvale serve --addr 127.0.0.1:3039 >/dev/null 2>&1 &
uncached=$!
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>/dev/null &
go_peer 127.0.0.1:3040 2>/dev/null &
up http://127.0.0.1:3038/
up http://127.0.0.1:3039/
up http://127.0.0.1:8080/small.txt
up http://127.0.0.1:3040/
sleep 1
rss_kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$cached/status")

# Memory first, on the fresh server.
read -r idle_fresh idle_held idle_after < <(conn_flood -addr 127.0.0.1:3038 -pid "$cached" -n 8000)
read -r head_fresh head_held head_after < <(conn_flood -addr 127.0.0.1:3039 -pid "$uncached" -n 400 -head 1048576)

# One wrk run: "requests-per-second p99-in-ms".
measure() {
    local conns=$1 threads=2
    shift
    ((conns < 64)) || threads=4
    wrk "-t$threads" "-c$conns" -d1s "$@" >/dev/null # warm-up
    wrk "-t$threads" "-c$conns" "-d${duration}s" --latency "$@" | awk '
        function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
        /^Requests\/sec:/ { rps = $2 }
        $1 == "99%" { p99 = ms($2) }
        END { printf "%.0f %.2f\n", rps, p99 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
row() { printf '%-44s %12s %10s %10s\n' "$@"; }

read -r nginx_rps nginx_p99 < <(measure 16 http://127.0.0.1:8080/small.txt)
read -r ungated_rps ungated_p99 < <(measure 16 http://127.0.0.1:3038/nothing/)
read -r cached_rps cached_p99 < <(measure 16 -H "X-Forwarded-Sid: $sid" "http://127.0.0.1:3038$gated")
read -r uncached_rps uncached_p99 < <(measure 16 -H "X-Forwarded-Sid: $sid" "http://127.0.0.1:3039$gated")
# The gated runs must really have passed the gate.
curl -s -H "X-Forwarded-Sid: $sid" "http://127.0.0.1:3039$gated" | grep -q '"result"' || { echo "gate refused the demo session" >&2; exit 1; }

printf '\n'
row "case (wrk: 2 threads, 16 connections, ${duration}s)" "requests/s" "p99 ms" "vs nginx"
row "nginx, small static file, no keep-alive" "$nginx_rps" "$nginx_p99" "1.00"
row "tarnvale, 404 (ungated)" "$ungated_rps" "$ungated_p99" "$(ratio "$ungated_rps" "$nginx_rps")"
row "tarnvale, gated route, session cache 2 s" "$cached_rps" "$cached_p99" "$(ratio "$cached_rps" "$nginx_rps")"
row "tarnvale, gated route, no session cache" "$uncached_rps" "$uncached_p99" "$(ratio "$uncached_rps" "$nginx_rps")"

# Concurrency: the three servers take turns at each level, so slow moments fall on all.
printf '\n'
row "404, no keep-alive (wrk, ${duration}s)" "requests/s" "p99 ms" "vs Go"
worst=99
for conns in 16 512 2000; do
    read -r go_rps go_p99 < <(measure "$conns" http://127.0.0.1:3040/nothing/)
    read -r tv_rps tv_p99 < <(measure "$conns" http://127.0.0.1:3038/nothing/)
    read -r ng_rps ng_p99 < <(measure "$conns" http://127.0.0.1:8080/small.txt)
    row "Go net/http, $conns connections" "$go_rps" "$go_p99" "1.00"
    row "tarnvale, $conns connections" "$tv_rps" "$tv_p99" "$(ratio "$tv_rps" "$go_rps")"
    row "nginx, $conns connections" "$ng_rps" "$ng_p99" "$(ratio "$ng_rps" "$go_rps")"
    worst=$(awk -v w="$worst" -v r="$(ratio "$tv_rps" "$go_rps")" 'BEGIN { print (r < w) ? r : w }')
done

printf '\n%-44s %12s %12s %12s\n' "tarnvale resident memory (KiB)" "fresh" "held" "after"
printf '%-44s %12s %12s %12s\n' "8,000 idle connections" "$idle_fresh" "$idle_held" "$idle_after"
printf '%-44s %12s %12s %12s\n' "400 connections stalled in a 1 MiB head" "$head_fresh" "$head_held" "$head_after"

printf '\nidle resident memory of tarnvale serve: %s KiB (target: at most 8192)\n' "$rss_kib"
verdict() { if [[ $1 == 1 ]]; then echo met; else echo MISSED; fi; }
printf 'targets: idle memory %s; ungated rate at least 0.8 of nginx %s; at least 0.8 of Go at every concurrency %s (worst %s)\n' \
    "$(verdict $((rss_kib <= 8192)))" "$(verdict "$(awk -v a="$ungated_rps" -v b="$nginx_rps" 'BEGIN { print (a >= 0.8 * b) ? 1 : 0 }')")" \
    "$(verdict "$(awk -v w="$worst" 'BEGIN { print (w >= 0.8) ? 1 : 0 }')")" "$worst"
printf 'targets: memory back within 2 MiB after 8,000 connections %s; 400 stalled heads within 64 MB %s\n' \
    "$(verdict $((idle_after - idle_fresh <= 2048)))" "$(verdict $((head_held - head_fresh <= 62500)))"
INSIDE

bash tests/sandbox/run --fixture "$work/tree" --fakes "$PWD/$build/fakes/bin" --path "$work/tools" \
    -- bash "$work/inside.sh" "$work" "$duration"
