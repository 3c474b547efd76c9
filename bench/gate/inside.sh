#!/usr/bin/env bash
# The part of bench/gate_bench.sh that runs inside the sandbox: inside.sh SECONDS
set -euo pipefail
duration=$1
sid=dec0de00dec0de00dec0de00dec0de00
gated=/cgi-bin/luci/orvane/system/cpu/temperature/
calls=/etc/fake-ubus/calls.log
up() { for ((i = 0; i < 200; i++)); do curl -s -o /dev/null "$1" && return 0; sleep 0.05; done; echo "no answer at $1" >&2; exit 1; }

TARNVALE_SESSION_CACHE_MS=2000 tarnvale serve --addr 127.0.0.1:3038 >/dev/null 2>&1 &
up http://127.0.0.1:3038/
curl -s -H "X-Forwarded-Sid: $sid" "http://127.0.0.1:3038$gated" | grep -q '"result"' ||
    { echo "gate refused the demo session" >&2; exit 1; }

# One wrk run: "requests-per-second p99-ms max-ms non-2xx-replies session-questions".
measure() {
    local conns=$1 seconds=$2
    shift 2
    local before
    before=$(grep -c session "$calls" || true)
    wrk -t2 "-c$conns" "-d${seconds}s" --latency "$@" | awk -v asked="$before" -v logfile="$calls" '
        function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
        $1 == "Latency" && $2 != "Distribution" { max = ms($4) }
        /^Requests\/sec:/ { rps = $2 }
        $1 == "99%" { p99 = ms($2) }
        /Non-2xx or 3xx responses:/ { other = $NF }
        END {
            while ((getline line < logfile) > 0) if (line ~ /session/) n++
            printf "%.0f %.2f %.2f %d %d\n", rps, p99, max, other, n - asked
        }'
}

wrk -t2 -c16 -d1s -H "X-Forwarded-Sid: $sid" "http://127.0.0.1:3038$gated" >/dev/null # warm-up
read -r ungated_rps ungated_p99 ungated_max _ _ < <(measure 16 "$duration" http://127.0.0.1:3038/nothing/)
read -r gated_rps gated_p99 gated_max gated_other gated_asked < <(measure 16 "$duration" -H "X-Forwarded-Sid: $sid" "http://127.0.0.1:3038$gated")
read -r flood_rps flood_p99 flood_max flood_other flood_asked < <(measure 600 "$duration" -H "X-Forwarded-Sid: $sid" "http://127.0.0.1:3038$gated")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
expiries=$(((duration + 1) / 2))
printf '\n%-42s %11s %8s %8s %9s %14s\n' "case (wrk: 2 threads, ${duration}s, cache 2 s)" "requests/s" "p99 ms" "max ms" "non-2xx" "ubus questions"
printf '%-42s %11s %8s %8s %9s %14s\n' "404, ungated, 16 connections" "$ungated_rps" "$ungated_p99" "$ungated_max" "-" "-"
printf '%-42s %11s %8s %8s %9s %14s\n' "gated, 16 connections" "$gated_rps" "$gated_p99" "$gated_max" "$gated_other" "$gated_asked"
printf '%-42s %11s %8s %8s %9s %14s\n' "gated, 600 connections" "$flood_rps" "$flood_p99" "$flood_max" "$flood_other" "$flood_asked"
printf '\ngated/ungated rate at 16 connections: %s (target: at least 0.90)\n' "$(ratio "$gated_rps" "$ungated_rps")"
printf 'the cache expired about %d times a run; slowest request at 16 connections: %s ms (target: under 50)\n' \
    "$expiries" "$gated_max"
