#!/usr/bin/env bash
# Whole-process benchmark of `tarnvale serve`, beside nginx and a Go net/http server on the
# same loopback:
#   - idle resident memory of a freshly started `tarnvale serve`;
#   - an ungated answer (404 for an unknown path) against nginx giving the same 404 (`return
#     404` with the same body and type), both closing every connection after its reply, as our
#     TCP listener does;
#   - a gated route (the CPU temperature) with a confirmed session, with the gate's session
#     cache on (TARNVALE_SESSION_CACHE_MS=2000) and off (0: every request asks `ubus`);
#   - the same ungated answer at 16, 512 and 2,000 concurrent connections against Go net/http
#     (bench/go_peer: Go's own 404, keep-alive off) and nginx: requests per second and CPU per
#     request (CPU time of the server's processes over the run, divided by the requests wrk
#     counted), the three taking turns in each of REPS rounds (default 3);
#   - resident memory before, during and after 8,000 idle connections, and with 400
#     connections stalled in a request head of 1 MiB (bench/conn_flood).
# Everything runs inside the test sandbox on the demo router tree, with the fake ubus as the
# session store; wrk drives each case for SECONDS (default 5). Every server runs on the CPUs
# SERVER_CPUS and wrk on CLIENT_CPUS (taskset lists; default the last CPU and the one before
# it); nginx gets one worker per server CPU, Go as many threads as it sees CPUs.
#   [REPS=3] [SERVER_CPUS=7] [CLIENT_CPUS=6] bench/server_bench.sh [SECONDS [BUILD_DIR]]
#   (default build-release/, a Release build)
# Installs wrk, nginx and golang-go (Debian packages) when they are missing; never starts
# nginx's service.
set -euo pipefail
cd "$(dirname "$0")/.."
duration=${1:-5}
build=${2:-build-release}
reps=${REPS:-3}
last=$(($(nproc) - 1))
server_cpus=${SERVER_CPUS:-$last}
client_cpus=${CLIENT_CPUS:-$((last > 0 ? last - 1 : 0))}
[[ $duration =~ ^[1-9][0-9]*$ && $reps =~ ^[1-9][0-9]*$ ]] || {
    echo "usage: [REPS=N] [SERVER_CPUS=LIST] [CLIENT_CPUS=LIST] bench/server_bench.sh [SECONDS [BUILD_DIR]]" >&2
    exit 2
}
# How many CPUs a taskset list names ("6", "4-5", "2,6-7").
cpu_count() { awk -v list="$1" 'BEGIN { n = split(list, parts, ","); c = 0
    for (i = 1; i <= n; i++) { if (split(parts[i], r, "-") == 2) c += r[2] - r[1] + 1; else c++ } print c }'; }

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
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tarnvale fake_ubus >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnvale-bench-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
mkdir -p "$work/tools" "$work/nginx"
# The Go programs have no dependencies: built offline, with a cache of their own.
for prog in go_peer conn_flood; do
    (cd "bench/$prog" && GOCACHE="$PWD/../../$build/go-cache" GOFLAGS=-mod=mod go build -o "$work/tools/$prog" .)
done
cp -a tests/fixtures/demo "$work/tree"
ln -s "$PWD/$build/tarnvale" "$work/tools/tarnvale"
ln -s "$(command -v wrk)" "$work/tools/wrk"
ln -s /usr/sbin/nginx "$work/tools/nginx"
ln -s "$(command -v curl)" "$work/tools/curl"
ln -s "$(command -v taskset)" "$work/tools/taskset"
cat >"$work/nginx/nginx.conf" <<CONF
user root;
worker_processes $(cpu_count "$server_cpus");
worker_rlimit_nofile 16384;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 8192; }
http {
    access_log off;
    keepalive_timeout 0;
    server_tokens off;
    server {
        listen 127.0.0.1:8080 backlog=4096;
        # Go's answer for a path no route takes, made by nginx itself.
        location / {
            default_type "text/plain; charset=utf-8";
            add_header X-Content-Type-Options nosniff always;
            return 404 "404 page not found\n";
        }
    }
}
CONF

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
work=$1 duration=$2 reps=$3 server_cpus=$4 client_cpus=$5 client_threads=$6 tick_us=$7
# 2,000 client connections, as many on the server side, and the servers' own descriptors.
ulimit -n "$(ulimit -Hn)"
sid=dec0de00dec0de00dec0de00dec0de00
gated=/cgi-bin/luci/orvane/system/cpu/temperature/
up() { for ((i = 0; i < 200; i++)); do curl -s -o /dev/null "$1" && return 0; sleep 0.05; done; echo "no answer at $1" >&2; exit 1; }

# taskset runs each server in its own place, so $! is the server.
TARNVALE_SESSION_CACHE_MS=2000 taskset -c "$server_cpus" tarnvale serve --addr 127.0.0.1:3038 >/dev/null 2>&1 &
cached=$!
TARNVALE_SESSION_CACHE_MS=0 taskset -c "$server_cpus" tarnvale serve --addr 127.0.0.1:3039 >/dev/null 2>&1 &
uncached=$!
taskset -c "$server_cpus" nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>/dev/null &
nginx_master=$!
taskset -c "$server_cpus" go_peer 127.0.0.1:3040 2>/dev/null &
go=$!
up http://127.0.0.1:3038/
up http://127.0.0.1:3039/
up http://127.0.0.1:8080/
up http://127.0.0.1:3040/
# nginx and Go give the same reply as tarnvale: status, headers (in any order; nginx adds its
# name) and body.
reply() {
    curl -s -i "$1" | tr -d '\r' | awk 'NR == 1 || body { print; next }
        $0 == "" { fflush(); close("sort"); body = 1; print; next }
        tolower($1) != "date:" && tolower($1) != "server:" { print | "sort" }'
}
for peer in http://127.0.0.1:8080/nothing/ http://127.0.0.1:3040/nothing/; do
    [[ $(reply "$peer") == "$(reply http://127.0.0.1:3038/nothing/)" ]] || {
        printf '%s does not answer as tarnvale does:\n%s\n--- tarnvale:\n%s\n' "$peer" "$(reply "$peer")" \
            "$(reply http://127.0.0.1:3038/nothing/)" >&2
        exit 1
    }
done
nginx_pids="$nginx_master $(cat "/proc/$nginx_master/task/$nginx_master/children")"
sleep 1
rss_kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$cached/status")

# Memory first, on the fresh server.
read -r idle_fresh idle_held idle_after < <(conn_flood -addr 127.0.0.1:3038 -pid "$cached" -n 8000)
read -r head_fresh head_held head_after < <(conn_flood -addr 127.0.0.1:3039 -pid "$uncached" -n 400 -head 1048576)

# CPU time (user and system, in clock ticks) of the processes named, ended threads included.
cpu_ticks() {
    local p total=0
    for p in "$@"; do total=$((total + $(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$p/stat"))); done
    echo "$total"
}
# One wrk run against the server made of the processes PIDS (a quoted list):
# "requests-per-second p99-in-ms CPU-microseconds-per-request".
measure() {
    local conns=$1 pids=$2 before after
    shift 2
    taskset -c "$client_cpus" wrk "-t$client_threads" "-c$conns" -d1s "$@" >/dev/null # warm-up
    # shellcheck disable=SC2086
    before=$(cpu_ticks $pids)
    taskset -c "$client_cpus" wrk "-t$client_threads" "-c$conns" "-d${duration}s" --latency "$@" >"$work/wrk.out"
    # shellcheck disable=SC2086
    after=$(cpu_ticks $pids)
    awk -v cpu=$(((after - before) * tick_us)) '
        function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
        /^Requests\/sec:/ { rps = $2 }
        / requests in / { n = $1 }
        $1 == "99%" { p99 = ms($2) }
        END { printf "%.0f %.2f %.1f\n", rps, p99, (n > 0 ? cpu / n : 0) }' "$work/wrk.out"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
row() { printf '%-44s %12s %10s %12s %10s %10s\n' "$@"; }

read -r nginx_rps nginx_p99 nginx_cpu < <(measure 16 "$nginx_pids" http://127.0.0.1:8080/nothing/)
read -r ungated_rps ungated_p99 ungated_cpu < <(measure 16 "$cached" http://127.0.0.1:3038/nothing/)
read -r cached_rps cached_p99 cached_cpu < <(measure 16 "$cached" -H "X-Forwarded-Sid: $sid" "http://127.0.0.1:3038$gated")
read -r uncached_rps uncached_p99 uncached_cpu < <(measure 16 "$uncached" -H "X-Forwarded-Sid: $sid" "http://127.0.0.1:3039$gated")
# The gated runs must really have passed the gate.
curl -s -H "X-Forwarded-Sid: $sid" "http://127.0.0.1:3039$gated" | grep -q '"result"' || { echo "gate refused the demo session" >&2; exit 1; }

printf '\nservers on CPUs %s, wrk on CPUs %s\n\n' "$server_cpus" "$client_cpus"
row "case (16 connections, ${duration}s)" "requests/s" "p99 ms" "CPU us/req" "rate" "CPU"
row "nginx, the same 404, no keep-alive" "$nginx_rps" "$nginx_p99" "$nginx_cpu" "1.00" "1.00"
row "tarnvale, 404 (ungated)" "$ungated_rps" "$ungated_p99" "$ungated_cpu" "$(ratio "$ungated_rps" "$nginx_rps")" "$(ratio "$ungated_cpu" "$nginx_cpu")"
row "tarnvale, gated route, session cache 2 s" "$cached_rps" "$cached_p99" "$cached_cpu" "$(ratio "$cached_rps" "$nginx_rps")" "$(ratio "$cached_cpu" "$nginx_cpu")"
row "tarnvale, gated route, no session cache" "$uncached_rps" "$uncached_p99" "$uncached_cpu" "$(ratio "$uncached_rps" "$nginx_rps")" "$(ratio "$uncached_cpu" "$nginx_cpu")"

# Concurrency: in every round the three servers take turns at each level, each round starting
# with another one, so slow moments of a shared machine fall on all of them.
declare -A rate cpu p99
names=(go tarnvale nginx)
declare -A pids=([go]=$go [tarnvale]=$cached [nginx]=$nginx_pids)
declare -A url=([go]=http://127.0.0.1:3040/nothing/ [tarnvale]=http://127.0.0.1:3038/nothing/ [nginx]=http://127.0.0.1:8080/nothing/)
levels=(16 512 2000)
for ((r = 0; r < reps; r++)); do
    printf '\n'
    row "404, no keep-alive, round $((r + 1)) (${duration}s)" "requests/s" "p99 ms" "CPU us/req" "rate/Go" "CPU/Go"
    for conns in "${levels[@]}"; do
        for ((k = 0; k < 3; k++)); do
            name=${names[$(((r + k) % 3))]}
            read -r rps p99 us < <(measure "$conns" "${pids[$name]}" "${url[$name]}")
            rate[$name,$conns,$r]=$rps cpu[$name,$conns,$r]=$us p99[$name,$conns,$r]=$p99
        done
        for name in go tarnvale nginx; do
            row "$name, $conns connections" "${rate[$name,$conns,$r]}" "${p99[$name,$conns,$r]}" "${cpu[$name,$conns,$r]}" \
                "$(ratio "${rate[$name,$conns,$r]}" "${rate[go,$conns,$r]}")" "$(ratio "${cpu[$name,$conns,$r]}" "${cpu[go,$conns,$r]}")"
        done
    done
done

# Per level, the median over the rounds of each round's ratio (its two contenders ran side by side).
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf '\n'
row "median of $reps rounds" "tv/Go rate" "tv/Go CPU" "tv/nginx rate" "tv/nginx CPU" ""
worst_rate=99 worst_cpu=0
for conns in "${levels[@]}"; do
    rg=() cg=() rn=() cn=()
    for ((r = 0; r < reps; r++)); do
        rg+=("$(ratio "${rate[tarnvale,$conns,$r]}" "${rate[go,$conns,$r]}")")
        cg+=("$(ratio "${cpu[tarnvale,$conns,$r]}" "${cpu[go,$conns,$r]}")")
        rn+=("$(ratio "${rate[tarnvale,$conns,$r]}" "${rate[nginx,$conns,$r]}")")
        cn+=("$(ratio "${cpu[tarnvale,$conns,$r]}" "${cpu[nginx,$conns,$r]}")")
    done
    m_rg=$(median "${rg[@]}") m_cg=$(median "${cg[@]}")
    row "$conns connections" "$m_rg" "$m_cg" "$(median "${rn[@]}")" "$(median "${cn[@]}")" ""
    eval "rate_$conns=$m_rg cpu_$conns=$m_cg"
done

printf '\n%-44s %12s %12s %12s\n' "tarnvale resident memory (KiB)" "fresh" "held" "after"
printf '%-44s %12s %12s %12s\n' "8,000 idle connections" "$idle_fresh" "$idle_held" "$idle_after"
printf '%-44s %12s %12s %12s\n' "400 connections stalled in a 1 MiB head" "$head_fresh" "$head_held" "$head_after"

printf '\nidle resident memory of tarnvale serve: %s KiB (target: at most 8192)\n' "$rss_kib"
verdict() { if [[ $1 == 1 ]]; then echo met; else echo MISSED; fi; }
at_least() { verdict "$(awk -v a="$1" -v b="$2" 'BEGIN { print (a >= b) ? 1 : 0 }')"; }
printf 'targets: idle memory %s; 16 connections at least 1.5 of Go %s (%s); 2,000 connections at least 1.2 of Go %s (%s), CPU per request at most Go'"'"'s %s (%s); 512 connections at least 1.2 of Go %s (%s)\n' \
    "$(verdict $((rss_kib <= 8192)))" "$(at_least "$rate_16" 1.5)" "$rate_16" "$(at_least "$rate_2000" 1.2)" "$rate_2000" \
    "$(at_least 1 "$cpu_2000")" "$cpu_2000" "$(at_least "$rate_512" 1.2)" "$rate_512"
printf 'targets: memory back within 2 MiB after 8,000 connections %s; 400 stalled heads within 64 MB %s\n' \
    "$(verdict $((idle_after - idle_fresh <= 2048)))" "$(verdict $((head_held - head_fresh <= 62500)))"
INSIDE

bash tests/sandbox/run --fixture "$work/tree" --fakes "$PWD/$build/fakes/bin" --path "$work/tools" \
    -- bash "$work/inside.sh" "$work" "$duration" "$reps" "$server_cpus" "$client_cpus" \
    "$(cpu_count "$client_cpus")" "$((1000000 / $(getconf CLK_TCK)))"
