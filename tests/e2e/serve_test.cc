// tarnvale itself in the sandbox, on the demo router tree: the command line, and the service
// mode answering on loopback TCP and on its unix socket.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/sandbox.h"
#include "tarnvale_sandbox.h"

namespace {

using e2e::blocks;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;
using testsupport::Sandbox;
using testsupport::SandboxResult;

const std::string kDemoSid = "dec0de00dec0de00dec0de00dec0de00";
const std::string kApi = "/cgi-bin/luci/orvane/system/cpu/temperature/";

// Shell functions of the scripts below. `ask NAME CURL-ARGS...` prints "== NAME", the
// status line and the headers that matter (sorted), and the body between "body:" and "|".
const std::string kServePrelude = e2e::kShellWaits + R"(
set -u
ask() {
    local name=$1
    shift
    curl -s -D /tmp/head -o /tmp/body "$@"
    printf '== %s\n' "$name"
    tr -d '\r' </tmp/head | grep -iE '^(HTTP/|(allow|location|connection|content-length|content-type):)' | sort
    printf 'body:'
    cat /tmp/body
    printf '|\n'
}
)";

class Serve : public e2e::TarnvaleSandbox {
protected:
    SandboxResult script(const std::string& body) { return sandbox_.shell(kServePrelude + body); }

    // The fake ubus's record: one JSON list of arguments per call.
    std::string ubusCalls() { return sandbox_.fixture().read("/etc/fake-ubus/calls.log"); }
};

TEST_F(Serve, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        testing::Matcher<std::string> out;
        int status = 0;
    };
    // The console opens on the empty input, which ends its main menu at once: status 255.
    const auto console = testing::AllOf(testing::StartsWith("Console:\n"), HasSubstr("q\u3001QUIT\n"),
                                        Not(HasSubstr("run command failed")));
    const Case cases[] = {
        {{"version"}, "0.11.13\n"},
        {{"version", "-more"}, MatchesRegex("0\\.11\\.13 [^ ]* [^ ]*\n")},
        {{}, console, 255},
        {{"showme", "around"}, console, 255},
        {{"help"}, testing::AllOf(HasSubstr("COMMANDS:"), HasSubstr("serve"), Not(HasSubstr("console")))},
        {{"serve", "--port", "1"},
         testing::AllOf(HasSubstr("Incorrect Usage"),
                        testing::EndsWith("\nrun command failed, err= flag provided but not defined: -port\n"))},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{"tarnvale"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(argv));
        auto r = sandbox_.run(argv);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_THAT(r.out, c.out);
    }
}

TEST_F(Serve, AnswersOnLoopbackAndOnItsUnixSocket) {
    auto r = script(R"(
tarnvale serve --unix /var/run/tarnvale/local.sock >/tmp/serve.log 2>&1 &
serve=$!
up http://127.0.0.1:3038/ || { echo "no TCP listener"; exit 1; }
up --unix-socket /var/run/tarnvale/local.sock http://localhost/ || { echo "no unix listener"; exit 1; }
T=)" + kApi + R"(
ask "no session" "http://127.0.0.1:3038$T"
ask "empty session" -H "X-Forwarded-Sid;" "http://127.0.0.1:3038$T"
ask "unknown session" -H "X-Forwarded-Sid: ffffffffffffffffffffffffffffffff" "http://127.0.0.1:3038$T"
ask "demo session" -H "X-Forwarded-Sid: )" +
                    kDemoSid + R"(" "http://127.0.0.1:3038$T"
ask "options" -X OPTIONS "http://127.0.0.1:3038$T"
ask "post" -X POST "http://127.0.0.1:3038$T"
ask "no slash get" "http://127.0.0.1:3038${T%/}?a=1"
ask "unknown path" "http://127.0.0.1:3038/cgi-bin/luci/orvane/nothing/"
ask "unix" --unix-socket /var/run/tarnvale/local.sock http://localhost/api/nothing/
echo "== socket"
stat -c '%a %F' /var/run/tarnvale/local.sock
echo "== outbound library"
grep -q libcurl "/proc/$serve/maps" && echo loaded || echo "not loaded"
echo "== log"
cat /tmp/serve.log
)");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto b = blocks(r.out);
    const std::string refused =
        "Connection: close\nContent-Length: 18\nContent-Type: application/json\nHTTP/1.1 200 OK\n"
        "body:{\"success\":-1001}\n|\n";
    EXPECT_EQ(b["no session"], refused);
    EXPECT_EQ(b["empty session"], refused);
    EXPECT_EQ(b["unknown session"], refused);
    // The temperature is the machine's own: whatever its thermal zones say, or nothing.
    EXPECT_THAT(b["demo session"], MatchesRegex("Connection: close\nContent-Length: [0-9]+\n"
                                                "Content-Type: application/json\nHTTP/1.1 200 OK\n"
                                                "body:\\{\"result\":\\{(\"temperature\":-?[0-9]+)?\\}\\}\n\\|\n"));
    EXPECT_EQ(b["options"], "Allow: GET, OPTIONS\nConnection: close\nContent-Length: 0\nHTTP/1.1 200 OK\nbody:|\n");
    EXPECT_EQ(b["post"],
              "Allow: GET, OPTIONS\nConnection: close\nContent-Length: 19\n"
              "Content-Type: text/plain; charset=utf-8\nHTTP/1.1 405 Method Not Allowed\n"
              "body:Method Not Allowed\n|\n");
    EXPECT_THAT(b["no slash get"], HasSubstr("HTTP/1.1 301 Moved Permanently\nLocation: " + kApi + "?a=1\n"));
    EXPECT_EQ(b["unknown path"],
              "Connection: close\nContent-Length: 19\nContent-Type: text/plain; charset=utf-8\n"
              "HTTP/1.1 404 Not Found\nbody:404 page not found\n|\n");
    // The unix socket keeps its connections.
    EXPECT_EQ(b["unix"],
              "Content-Length: 19\nContent-Type: text/plain; charset=utf-8\nHTTP/1.1 404 Not Found\n"
              "body:404 page not found\n|\n");
    EXPECT_EQ(b["socket"], "600 socket\n");
    // Nothing here went out, so the outbound client's libraries were never mapped.
    EXPECT_EQ(b["outbound library"], "not loaded\n");
    EXPECT_EQ(b["log"], "");

    // Only well-formed ids reach the session store; the demo id is confirmed once and then
    // trusted for a moment.
    EXPECT_EQ(ubusCalls(),
              "[\"-S\",\"call\",\"session\",\"get\",\"{\\\"ubus_rpc_session\\\":"
              "\\\"ffffffffffffffffffffffffffffffff\\\"}\"]\n"
              "[\"-S\",\"call\",\"session\",\"get\",\"{\\\"ubus_rpc_session\\\":\\\"" +
                  kDemoSid + "\\\"}\"]\n");
}

TEST_F(Serve, StartUpEdges) {
    auto r = script(R"(
tarnvale serve >/tmp/first.log 2>&1 &
up http://127.0.0.1:3038/ || { echo "no TCP listener"; exit 1; }
echo "== second on the same address"
tarnvale serve; echo "status $?"

# A run killed outright leaves its socket file; the folder did not exist before it.
tarnvale serve --addr 127.0.0.1:3039 -unix /run/fresh/local.sock >/dev/null 2>&1 &
killed=$!
up --unix-socket /run/fresh/local.sock http://localhost/ || { echo "no unix listener"; exit 1; }
kill -9 $killed; wait $killed 2>/dev/null
echo "== left behind"
stat -c '%a %F' /run/fresh /run/fresh/local.sock
STTRACE=dhns,main tarnvale serve --addr=127.0.0.1:3039 --unix=/run/fresh/local.sock >/tmp/again.log 2>&1 &
up --unix-socket /run/fresh/local.sock http://localhost/ && echo "== served again"

tarnvale serve --addr 127.0.0.1:3040 --unix /nowhere/tarnvale/local.sock >/tmp/nowhere.log 2>&1 &
up http://127.0.0.1:3040/ && echo "== TCP without its unix socket"
eventually test -s /tmp/nowhere.log
echo "== logs"
cat /tmp/first.log /tmp/again.log /tmp/nowhere.log
)");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto b = blocks(r.out);
    EXPECT_THAT(
        b["second on the same address"],
        MatchesRegex("run command failed, err= listen tcp 127\\.0\\.0\\.1:3038: bind: [Aa]ddress already in use\n"
                     "status 0\n"));
    EXPECT_EQ(b["left behind"], "755 directory\n600 socket\n");
    EXPECT_TRUE(b.contains("served again"));
    EXPECT_TRUE(b.contains("TCP without its unix socket"));
    // Only the traced run wrote its start line; the failed unix listen is one warning.
    std::string logs = b["logs"];
    EXPECT_THAT(logs,
                MatchesRegex("(.*\n)?[^\n]*start serve at 127\\.0\\.0\\.1:3039 unix at /run/fresh/local\\.sock\n"
                             "(.*\n)?[^\n]*listen unix addr failed, err= listen unix /nowhere/tarnvale/local\\.sock: "
                             "[^\n]*\n"));
    EXPECT_EQ(std::count(logs.begin(), logs.end(), '\n'), 2) << logs;
}

// SIGTERM and SIGINT end the service in order: the request's ubus call in flight is killed
// with its context, the unix socket file goes, and the command ends with status 0.
TEST_F(Serve, StopsInOrderOnSigtermAndSigint) {
    // Every interface dump takes half a minute.
    sandbox_.fixture().write("/etc/fake-ubus/network.interface/dump/slow.json",
                             R"({"delay_ms": 30000, "answer": {"interface": []}})");
    auto r = script(R"(
stop() {
    local sig=$1
    tarnvale serve --addr 127.0.0.1:3038 --unix /var/run/tarnvale/local.sock >/tmp/serve.log 2>&1 &
    local serve=$!
    up http://127.0.0.1:3038/ && up --unix-socket /var/run/tarnvale/local.sock http://localhost/ ||
        { echo "not serving"; return; }
    curl -s -o /dev/null -H "X-Forwarded-Sid: )" +
                    kDemoSid + R"(" http://127.0.0.1:3038/cgi-bin/luci/orvane/network/status/ &
    eventually pgrep -f '^ubus -S call network.interface dump' >/dev/null || { echo "no ubus call in flight"; return; }
    local child
    child=$(pgrep -f '^ubus -S call network.interface dump')
    kill -s "$sig" "$serve"
    wait "$serve"
    local status=$?
    echo "== $sig"
    echo "status $status"
    kill -0 "$child" 2>/dev/null && echo "ubus call left running" || echo "ubus call ended"
    [[ -e /var/run/tarnvale/local.sock ]] && echo "socket file left" || echo "socket file gone"
    wait
    cat /tmp/serve.log
}
stop TERM
stop INT
)");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto b = blocks(r.out);
    for (const char* sig : {"TERM", "INT"}) {
        EXPECT_EQ(b[sig], "status 0\nubus call ended\nsocket file gone\n") << sig << "\n" << r.out;
    }
}

}  // namespace
