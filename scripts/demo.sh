#!/usr/bin/env bash
# The demo: builds tarnvale and runs `tarnvale serve --unix /var/run/tarnvale/local.sock`
# inside the test sandbox (tests/sandbox/run) on the demo router tree (tests/fixtures/demo),
# with the fake `ubus` and `uci` standing in for the router's own, and `lsblk` and `findmnt`
# answering from the table tests/fixtures/demo-answers: a router with no disk attached.
#
#   scripts/demo.sh           calls the API with curl and prints, for each call, a line saying
#                             what it shows, the command line and its answer
#   scripts/demo.sh --shell   the same, then leaves you in a shell inside the sandbox, with
#                             the service still running, to try your own calls; `exit` ends it
# It builds in build/, or in the folder named by TV_BUILD_DIR.
#
# The sandbox has a network of its own (loopback only), so the calls run inside it too: the
# service is never reachable from the machine or its network. The fake session store knows
# one logged-in session, dec0de00dec0de00dec0de00dec0de00; send it as X-Forwarded-Sid, as
# the router's web interface does. The tree's CPU sensor (sys/class/thermal) reads 48.5 °C;
# it shows where the machine's /sys has a thermal class to cover. Everything the demo writes
# goes to a temporary copy of the tree, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ ${1:-} == "" || ${1:-} == --shell ]] || { echo "usage: scripts/demo.sh [--shell]" >&2; exit 2; }
build=${TV_BUILD_DIR:-build}
scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_CCACHE=ON >/dev/null
cmake --build "$build" --target tarnvale lantrell fake_ubus fake_uci
build=$(cd "$build" && pwd -P)

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnvale-demo-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
cp -a tests/fixtures/demo "$work/tree"
mkdir "$work/tools"
ln -s "$build/tarnvale" "$work/tools/tarnvale"
ln -s "$build/lantrell" "$work/tools/lantrell"
ln -s "$(command -v curl)" "$work/tools/curl"

cat >"$work/inside.sh" <<'INSIDE'
set -u
sid=dec0de00dec0de00dec0de00dec0de00
api=http://127.0.0.1:3038/cgi-bin/luci/orvane
tarnvale serve --unix /var/run/tarnvale/local.sock >/tmp/serve.log 2>&1 &
for ((i = 0; i < 200; i++)); do curl -s -o /dev/null http://127.0.0.1:3038/ && break; sleep 0.05; done
for ((i = 0; i < 200; i++)); do [[ -S /var/run/tarnvale/local.sock ]] && break; sleep 0.05; done

# Says what a call shows, prints its command line, then runs it; a reply that does not end
# with a line break gets one, so the next call starts on a line of its own.
show() {
    printf '\n# %s\n$ %s\n' "$1" "$2"
    eval "$2" | sed -e '$a\'
}
show "The program's own version, from its command line" "tarnvale version"
show "The router's model, firmware and kernel, through the API (the fake ubus answers for the router)" \
    "curl -s -H 'X-Forwarded-Sid: $sid' $api/system/version/"
show "Memory in use (the API spells this path \"memery\")" \
    "curl -s -H 'X-Forwarded-Sid: $sid' $api/system/memery/status/"
# No session, then the demo session: the login gate in front of every API route.
show "Without a session the login gate answers {\"success\":-1001}: not logged in" \
    "curl -s $api/system/cpu/temperature/"
show "With the demo session: the CPU temperature in whole °C, from the tree's thermal zone" \
    "curl -s -H 'X-Forwarded-Sid: $sid' $api/system/cpu/temperature/"
# The router's own answers: OPTIONS, a trailing-slash redirect, an unknown path.
show "OPTIONS lists the methods a path allows; it needs no session" \
    "curl -s -i -X OPTIONS $api/system/cpu/temperature/"
show "A path without its trailing slash: a redirect to the one with it" \
    "curl -s -i $api/system/cpu/temperature"
show "A path no route has: not found" "curl -s $api/nothing/"
# The unix socket: local callers only (mode 0600), no gate.
show "The local unix socket: only its owner (root) may connect" "ls -l /var/run/tarnvale/local.sock"
show "The front-panel display's status, through the socket: no session is asked there" \
    "curl -s --unix-socket /var/run/tarnvale/local.sock http://localhost/api/lcd/simple/"
# The file manager, here with basic authentication (on the router LuCI confirms sessions).
lantrell -dir /srv/files -port 8080 -user demo -pass demo >/tmp/lantrell.log 2>&1 &
for ((i = 0; i < 200; i++)); do curl -s -o /dev/null http://127.0.0.1:8080/ && break; sleep 0.05; done
show "The file manager with a wrong password: refused" \
    "curl -s -u demo:wrong 'http://127.0.0.1:8080/api/list?dir=/'"
show "The file manager's listing of its folder" "curl -s -u demo:demo 'http://127.0.0.1:8080/api/list?dir=/'"
show "A file's text, as JSON" "curl -s -u demo:demo 'http://127.0.0.1:8080/api/readfile?dir=/&name=readme.txt'"
show "Making a folder" "curl -s -u demo:demo -d 'dir=/&name=new-folder' http://127.0.0.1:8080/api/mkdir"
show "The first seven bytes of a download (a range request)" \
    "curl -s -u demo:demo -r 0-6 'http://127.0.0.1:8080/api/download?dir=/&name=readme.txt'"
show "The file manager's page, the one the web interface embeds (its title)" \
    "curl -s -u demo:demo http://127.0.0.1:8080/ | grep -o '<title>.*</title>'"
show "One of the page's assets, built into the program" \
    "curl -s -u demo:demo -o /dev/null -w '%{http_code} %{content_type} %{size_download} bytes\\n' http://127.0.0.1:8080/static/font-awesome.min.css"
if [[ ${1:-} == --shell ]]; then
    printf '\nA shell inside the sandbox; tarnvale serves on 127.0.0.1:3038 and /var/run/tarnvale/local.sock.\n'
    printf 'Its log: /tmp/serve.log; the fake ubus calls: /etc/fake-ubus/calls.log. Try:\n'
    printf '  curl -s -H "X-Forwarded-Sid: %s" %s/system/cpu/temperature/\n' "$sid" "$api"
    export sid api PS1='tarnvale-demo$ '
    bash --norc -i
fi
INSIDE

bash tests/sandbox/run --fixture "$work/tree" --fakes "$build/fakes/bin" --path "$work/tools" \
    --answers tests/fixtures/demo-answers -- bash "$work/inside.sh" "$@"
