#!/usr/bin/env bash
# The demo: builds tarnvale and runs `tarnvale serve --unix /var/run/tarnvale/local.sock`
# inside the test sandbox (tests/sandbox/run) on the demo router tree (tests/fixtures/demo),
# with the fake `ubus` and `uci` standing in for the router's own.
#
#   scripts/demo.sh           calls the API with curl and prints each call with its answer
#   scripts/demo.sh --shell   the same, then leaves you in a shell inside the sandbox, with
#                             the service still running, to try your own calls; `exit` ends it
#
# The sandbox has a network of its own (loopback only), so the calls run inside it too: the
# service is never reachable from the machine or its network. The fake session store knows
# one logged-in session, dec0de00dec0de00dec0de00dec0de00; send it as X-Forwarded-Sid, as
# the router's web interface does. Everything the demo writes goes to a temporary copy of the
# tree, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ ${1:-} == "" || ${1:-} == --shell ]] || { echo "usage: scripts/demo.sh [--shell]" >&2; exit 2; }
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tarnvale lantrell fake_ubus fake_uci

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnvale-demo-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
cp -a tests/fixtures/demo "$work/tree"
mkdir "$work/tools"
ln -s "$PWD/build/tarnvale" "$work/tools/tarnvale"
ln -s "$PWD/build/lantrell" "$work/tools/lantrell"
ln -s "$(command -v curl)" "$work/tools/curl"

cat >"$work/inside.sh" <<'INSIDE'
set -u
sid=dec0de00dec0de00dec0de00dec0de00
api=http://127.0.0.1:3038/cgi-bin/luci/orvane
tarnvale serve --unix /var/run/tarnvale/local.sock >/tmp/serve.log 2>&1 &
for ((i = 0; i < 200; i++)); do curl -s -o /dev/null http://127.0.0.1:3038/ && break; sleep 0.05; done
for ((i = 0; i < 200; i++)); do [[ -S /var/run/tarnvale/local.sock ]] && break; sleep 0.05; done

# Prints a command line, then runs it.
show() {
    printf '\n$ %s\n' "$1"
    eval "$1"
}
show "tarnvale version"
show "curl -s -H 'X-Forwarded-Sid: $sid' $api/system/version/"
show "curl -s -H 'X-Forwarded-Sid: $sid' $api/system/memery/status/"
# No session, then the demo session: the login gate in front of every API route.
show "curl -s $api/system/cpu/temperature/"
show "curl -s -H 'X-Forwarded-Sid: $sid' $api/system/cpu/temperature/"
# The router's own answers: OPTIONS, a trailing-slash redirect, an unknown path.
show "curl -s -i -X OPTIONS $api/system/cpu/temperature/"
show "curl -s -i $api/system/cpu/temperature"
show "curl -s $api/nothing/"
# The unix socket: local callers only (mode 0600), no gate; its routes join later.
show "ls -l /var/run/tarnvale/local.sock"
show "curl -s --unix-socket /var/run/tarnvale/local.sock http://localhost/api/lcd/simple/"
# The file manager, here with basic authentication (on the router LuCI confirms sessions).
lantrell -dir /srv/files -port 8080 -user demo -pass demo >/tmp/lantrell.log 2>&1 &
for ((i = 0; i < 200; i++)); do curl -s -o /dev/null http://127.0.0.1:8080/ && break; sleep 0.05; done
show "curl -s -u demo:wrong 'http://127.0.0.1:8080/api/list?dir=/'"
show "curl -s -u demo:demo 'http://127.0.0.1:8080/api/list?dir=/'"
show "curl -s -u demo:demo 'http://127.0.0.1:8080/api/readfile?dir=/&name=readme.txt'"
show "curl -s -u demo:demo -d 'dir=/&name=new-folder' http://127.0.0.1:8080/api/mkdir"
show "curl -s -u demo:demo -r 0-6 'http://127.0.0.1:8080/api/download?dir=/&name=readme.txt'"
if [[ ${1:-} == --shell ]]; then
    printf '\nA shell inside the sandbox; tarnvale serves on 127.0.0.1:3038 and /var/run/tarnvale/local.sock.\n'
    printf 'Its log: /tmp/serve.log; the fake ubus calls: /etc/fake-ubus/calls.log. Try:\n'
    printf '  curl -s -H "X-Forwarded-Sid: %s" %s/system/cpu/temperature/\n' "$sid" "$api"
    export sid api PS1='tarnvale-demo$ '
    bash --norc -i
fi
INSIDE

bash tests/sandbox/run --fixture "$work/tree" --fakes "$PWD/build/fakes/bin" --path "$work/tools" \
    -- bash "$work/inside.sh" "$@"
