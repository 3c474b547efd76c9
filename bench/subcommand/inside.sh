#!/usr/bin/env bash
# The inside of bench/subcommand_bench.sh, run in the sandbox: RUNS BIG_MANUF.
set -euo pipefail
runs=$1 big=$2
sock=/var/run/tarnvale/local.sock
manuf=/usr/share/tarnvale/manuf

# COMMAND...: runs the command RUNS times, its output dropped, and prints the median, the 90th
# percentile and the maximum in milliseconds.
measure() {
    local i start end
    local times=()
    for ((i = 0; i < runs; i++)); do
        start=${EPOCHREALTIME/./}
        "$@" >/dev/null 2>&1
        end=${EPOCHREALTIME/./}
        times+=($((end - start)))
    done
    printf '%s\n' "${times[@]}" | sort -n |
        awk '{ t[NR] = $1 } END { printf "%.2f %.2f %.2f\n", t[int((NR + 1) / 2)] / 1000, t[int(NR * 0.9)] / 1000, t[NR] / 1000 }'
}
# NAME MEDIAN P90 MAX
show() { printf '  %-36s median %6s ms  p90 %6s ms  max %6s ms\n' "$@"; }
# A B: A / B
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

tarnvale serve --unix "$sock" >/tmp/serve.log 2>&1 &
for ((i = 0; i < 200; i++)); do curl -s -o /dev/null --unix-socket "$sock" http://localhost/ && break; sleep 0.05; done
[[ $(tarnvale uciChange) == OK ]] || { echo "the notice was not delivered: $(tarnvale uciChange)"; exit 1; }

echo "hook: uciChange delivering its notice ($runs runs)"
read -r h50 h90 hmax < <(measure tarnvale uciChange)
read -r c50 c90 cmax < <(measure curl -s --unix-socket "$sock" -X POST \
    --data-binary '{"action":"uciChange","params":null}' http://localhost/api/dhns/dhnsChange/)
read -r t50 t90 tmax < <(measure /bin/true)
show "tarnvale uciChange" "$h50" "$h90" "$hmax"
show "curl posting the same notice" "$c50" "$c90" "$cmax"
show "/bin/true" "$t50" "$t90" "$tmax"
echo "  tarnvale / curl (medians): $(ratio "$h50" "$c50"); target: tarnvale at most 5 ms"

echo "vendor table: tarnvale version ($runs runs)"
rm -f "$manuf"
read -r w50 w90 wmax < <(measure tarnvale version)
cp "$big" "$manuf"
read -r v50 v90 vmax < <(measure tarnvale version)
show "without a vendor table" "$w50" "$w90" "$wmax"
show "with a $(($(stat -c %s "$manuf") / 1024)) KiB vendor table" "$v50" "$v90" "$vmax"
echo "  with / without (medians): $(ratio "$v50" "$w50"); target: about 1 (the loader does not hold the exit)"
