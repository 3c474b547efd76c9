#!/usr/bin/env bash
# Whole-process benchmark of `tarnvale serve`, beside nginx on the same loopback:
#   - idle resident memory of a freshly started `tarnvale serve`;
#   - an ungated answer (404 for an unknown path) against nginx serving a small static file,
#     both closing every connection after its reply, as our TCP listener does;
#   - a gated route (the CPU temperature) with a confirmed session, with the gate's session
#     cache on (TARNVALE_SESSION_CACHE_MS=2000) and off (0: every request asks `ubus`).
# Everything runs inside the test sandbox on the demo router tree, with the fake ubus as the
# session store; wrk drives each case for SECONDS (default 5) with 2 threads, 16 connections.
#   bench/server_bench.sh [SECONDS]
# Installs wrk and nginx (Debian packages) when they are missing; never starts nginx's service.
set -euo pipefail
cd "$(dirname "$0")/.."
duration=${1:-5}
[[ $duration =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/server_bench.sh [SECONDS]" >&2; exit 2; }

missing=()
command -v wrk >/dev/null || missing+=(wrk)
[[ -x /usr/sbin/nginx ]] || missing+=(nginx)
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
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tarnvale fake_ubus >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnvale-bench-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
cp -a tests/fixtures/demo "$work/tree"
mkdir -p "$work/tools" "$work/nginx" "$work/www"
ln -s "$PWD/build/tarnvale" "$work/tools/tarnvale"
ln -s "$(command -v wrk)" "$work/tools/wrk"
ln -s /usr/sbin/nginx "$work/tools/nginx"
ln -s "$(command -v curl)" "$work/tools/curl"
printf '404 page not found\n' >"$work/www/small.txt"
cat >"$work/nginx/nginx.conf" <<CONF
user root;
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    keepalive_timeout 0;
    server {
        listen 127.0.0.1:8080;
        root $work/www;
    }
}
CONF

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
work=$1 duration=$2
sid=dec0de00dec0de00dec0de00dec0de00
gated=/cgi-bin/luci/orvane/system/cpu/temperature/
up() { for ((i = 0; i < 200; i++)); do curl -s -o /dev/null "$1" && return 0; sleep 0.05; done; echo "no answer at $1" >&2; exit 1; }

TARNVALE_SESSION_CACHE_MS=2000 tarnvale serve --addr 127.0.0.1:3038 >/dev/null 2>&1 &
cached=$!
TARNVALE_SESSION_CACHE_MS=0 tarnvale serve --addr 127.0.0.1:3039 >/dev/null 2>&1 &
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>/dev/null &
up http://127.0.0.1:3038/
up http://127.0.0.1:3039/
up http://127.0.0.1:8080/small.txt
sleep 1
rss_kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$cached/status")

# One wrk run: "requests-per-second p99-in-ms".
measure() {
    wrk -t2 -c16 -d1s "$@" >/dev/null # warm-up
    wrk -t2 -c16 "-d${duration}s" --latency "$@" | awk '
        function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
        /^Requests\/sec:/ { rps = $2 }
        $1 == "99%" { p99 = ms($2) }
        / Non-2xx or 3xx responses:/ { other = $NF }
        END { printf "%.0f %.2f\n", rps, p99 }'
}
read -r nginx_rps nginx_p99 < <(measure http://127.0.0.1:8080/small.txt)
read -r ungated_rps ungated_p99 < <(measure http://127.0.0.1:3038/nothing/)
read -r cached_rps cached_p99 < <(measure -H "X-Forwarded-Sid: $sid" "http://127.0.0.1:3038$gated")
read -r uncached_rps uncached_p99 < <(measure -H "X-Forwarded-Sid: $sid" "http://127.0.0.1:3039$gated")
# The gated runs must really have passed the gate.
curl -s -H "X-Forwarded-Sid: $sid" "http://127.0.0.1:3039$gated" | grep -q '"result"' || { echo "gate refused the demo session" >&2; exit 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
printf '\n%-44s %12s %10s %10s\n' "case (wrk: 2 threads, 16 connections, ${duration}s)" "requests/s" "p99 ms" "vs nginx"
printf '%-44s %12s %10s %10s\n' "nginx, small static file, no keep-alive" "$nginx_rps" "$nginx_p99" "1.00"
printf '%-44s %12s %10s %10s\n' "tarnvale, 404 (ungated)" "$ungated_rps" "$ungated_p99" "$(ratio "$ungated_rps" "$nginx_rps")"
printf '%-44s %12s %10s %10s\n' "tarnvale, gated route, session cache 2 s" "$cached_rps" "$cached_p99" "$(ratio "$cached_rps" "$nginx_rps")"
printf '%-44s %12s %10s %10s\n' "tarnvale, gated route, no session cache" "$uncached_rps" "$uncached_p99" "$(ratio "$uncached_rps" "$nginx_rps")"
printf '\nidle resident memory of tarnvale serve: %s KiB (target: at most 8192)\n' "$rss_kib"
verdict() { if [[ $1 == 1 ]]; then echo met; else echo MISSED; fi; }
printf 'targets: idle memory %s; ungated rate at least 0.8 of nginx %s\n' \
    "$(verdict $((rss_kib <= 8192)))" "$(verdict "$(awk -v a="$ungated_rps" -v b="$nginx_rps" 'BEGIN { print (a >= 0.8 * b) ? 1 : 0 }')")"
INSIDE

bash tests/sandbox/run --fixture "$work/tree" --fakes "$PWD/build/fakes/bin" --path "$work/tools" \
    -- bash "$work/inside.sh" "$work" "$duration"
