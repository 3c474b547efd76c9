// Namespace access in the sandbox: the hook sub-commands against tarnvale serve with DHNS off
// and on, and `tarnvale dhns` in the sandbox's private network against a plain listener of the
// test's own, reached through a socket file both sides see.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "dhns/conn_test_util.h"
#include "platform/http/listener.h"
#include "tarnvale_sandbox.h"

namespace {

using namespace std::chrono_literals;
using dhnstest::readHead;
using testing::MatchesRegex;

// `run NAME COMMAND...` prints "== NAME", the command's standard output, its status, then its
// standard error without the log lines' date and time.
const std::string kHooks = e2e::kShellWaits + R"sh(
set -u
S=/var/run/tarnvale/local.sock
run() {
    local name=$1
    shift
    echo "== $name"
    "$@" 2>/tmp/err
    echo "status $?"
    sed -E 's|^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9:]{8} ||' /tmp/err
}
# `ask NAME CURL-ARGS...` prints "== NAME", the status line, the Connection header and the body.
ask() {
    local name=$1
    shift
    : >/tmp/head
    : >/tmp/body
    curl -s -D /tmp/head -o /tmp/body --unix-socket $S "$@"
    reply "$name"
}
reply() {
    echo "== $1"
    tr -d '\r' </tmp/head | grep -iE '^(HTTP/|connection:)' | sort
    printf 'body:%s|\n' "$(cat /tmp/body)"
}
# Taken over as a control connection, the connect request is never answered: its client goes
# once the service has it, and the service then logs the connection's end.
connect() {
    : >/tmp/head
    : >/tmp/body
    curl -s -D /tmp/head -o /tmp/body --unix-socket $S http://localhost/api/dhns/connect/ &
    local client=$!
    eventually eval '! kill -0 $client 2>/dev/null || grep -q "new dhns connect in" /tmp/serve.log'
    kill $client 2>/dev/null
    wait $client
    reply connect
    ! grep -q "new dhns connect in" /tmp/serve.log || eventually grep -q "conn closed" /tmp/serve.log
}
tarnvale serve --unix $S >/tmp/serve.log 2>&1 &
up --unix-socket $S http://localhost/ || { echo "no unix listener"; exit 1; }
echo "== calls at the start"
cat "$TV_FAKE_LOG"
run "uciChange" tarnvale uciChange
run "ifaceEvent" tarnvale ifaceEvent down wan
run "ifaceEvent with a flag" tarnvale ifaceEvent -unix $S ifaceEvent up lan
run "ifaceEvent one word" tarnvale ifaceEvent up
run "ifaceEvent three words" tarnvale ifaceEvent up wan x
run "dhcpValid lease" env ip=192.168.1.50 router=192.168.1.1 subnet=255.255.255.0 dns= tarnvale dhcpValid
run "dhcpValid nothing" tarnvale dhcpValid
run "no service" tarnvale uciChange --unix /tmp/none.sock
ask "forward to another port" -H "TargetAddr: 127.0.0.1:8080" http://localhost/api/dhns/forward/
ask "proxy without id" http://localhost/api/dhns/proxy/
connect
echo "== serve log"
sed -E 's|^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9:]{8} ||' /tmp/serve.log
)sh";

class Hooks : public e2e::TarnvaleSandbox {
protected:
    std::map<std::string, std::string> run() {
        auto r = sandbox_.shell(kHooks);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return e2e::blocks(r.out);
    }
};

// Blocks that read the same whether the service has namespace access or not.
void expectCommon(std::map<std::string, std::string>& b) {
    EXPECT_EQ(b["ifaceEvent one word"], "run command failed, err= error input\nstatus 0\n");
    EXPECT_EQ(b["ifaceEvent three words"], "run command failed, err= error input\nstatus 0\n");
    EXPECT_THAT(b["no service"],
                MatchesRegex("run command failed, err= Post \"http://localhost/api/dhns/dhnsChange/\": "
                             "dial unix /tmp/none.sock: connect: [Nn]o such file or directory\n"
                             "status 0\n"));
}

// The demo tree switches namespace access off.
TEST_F(Hooks, ServiceWithoutNamespaceAccess) {
    auto b = run();
    expectCommon(b);
    const std::string off = "run command failed, err= status error code:501\nstatus 0\n";
    EXPECT_EQ(b["uciChange"], off);
    EXPECT_EQ(b["ifaceEvent"], off + "[ifaceEvent down wan]\n");
    EXPECT_EQ(b["ifaceEvent with a flag"], off + "[ifaceEvent up lan]\n");
    EXPECT_EQ(b["dhcpValid lease"], "dhcp err= status error code:501\nstatus 0\n");
    EXPECT_EQ(b["dhcpValid nothing"], "dhcp err= status error code:501\nstatus 0\n");
    const std::string disabled = "HTTP/1.1 501 Not Implemented\nbody:ServiceDisabled|\n";
    EXPECT_EQ(b["forward to another port"], disabled);
    EXPECT_EQ(b["proxy without id"], disabled);
    EXPECT_EQ(b["connect"], disabled);
    EXPECT_EQ(b["serve log"], "");
}

TEST_F(Hooks, ServiceWithNamespaceAccess) {
    sandbox_.fixture().write("/etc/config/tarnvale", "config tarnvale 'main'\n\toption disable_dhns '0'\n");
    auto b = run();
    expectCommon(b);
    EXPECT_EQ(b["uciChange"], "OK\nstatus 0\n");
    EXPECT_EQ(b["ifaceEvent"], "OK\nstatus 0\n[ifaceEvent down wan]\n");
    EXPECT_EQ(b["ifaceEvent with a flag"], "OK\nstatus 0\n[ifaceEvent up lan]\n");
    EXPECT_EQ(b["dhcpValid lease"], "Found DHCP Server\nstatus 0\n");
    EXPECT_EQ(b["dhcpValid nothing"], "dhcp err= status error code:400\nstatus 0\n");
    EXPECT_EQ(b["forward to another port"], "Connection: close\nHTTP/1.1 400 Bad Request\nbody:target addr error|\n");
    EXPECT_EQ(b["proxy without id"], "Connection: close\nHTTP/1.1 400 Bad Request\nbody:proxy error|\n");
    // Taken over as the control connection: never answered.
    EXPECT_EQ(b["connect"], "body:|\n");
    // The client is killed: an end of file, or a reset when the service's first bytes to it were
    // still unread (the machine's load decides which).
    EXPECT_THAT(b["serve log"], MatchesRegex("new dhns connect in\n"
                                             "dhns server read err= (EOF|read: Connection reset by peer)\n"
                                             "dhns server conn closed\n"));
    // The notices' controller may act once the script has run 3 s; at the start nothing ran.
    EXPECT_EQ(b["calls at the start"], "") << "nothing was stopped at the start";
}

// The namespace side: `tarnvale dhns` waits for the test's go-ahead files between its steps.
const std::string kNamespace = e2e::kShellWaits + R"sh(
set -u
tarnvale dhns --unix "$STATE/back.sock" 2>/tmp/dhns.log &
ns=$!
eventually test -e "$STATE/tunnel" || echo "no go-ahead for the tunnel"
echo "== tunnel"
curl -s -m $eventually_limit http://127.0.0.1:80/index.html
echo
eventually test -e "$STATE/done" || echo "no go-ahead to end"
eventually grep -q "dhns closed" /tmp/dhns.log
kill $ns
wait $ns
echo "== log"
sed -E 's|^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9:]{8} ||' /tmp/dhns.log
)sh";

std::string setupHead(const std::string& path, const std::string& header) {
    std::string head = "GET " + path + " HTTP/1.1\r\nHost: \r\nUser-Agent: Go-http-client/1.1\r\nBufferLen: 000\r\n" +
                       header + "\r\n\r\n";
    std::string len = std::to_string(head.size());
    return head.replace(head.find("000"), 3, len);
}

using NamespaceProcess = e2e::TarnvaleSandbox;

TEST_F(NamespaceProcess, AgainstAPlainListener) {
    const std::string state = sandbox_.state();
    auto listener = platform::http::Listener::unix(state + "/back.sock");
    ASSERT_TRUE(listener) << listener.error().message();
    sandbox_.setEnv("STATE", state);
    auto ran = std::async(std::launch::async, [&] {
        auto r = sandbox_.shell(kNamespace);
        // A stuck step must not hold the test: the listener gives up with the sandbox.
        listener->shutdown();
        return r;
    });

    auto control = listener->accept();
    ASSERT_TRUE(control);
    EXPECT_EQ(readHead(**control), setupHead("/api/dhns/connect/", "Proxyid: "));
    // A new-connection message: {"connId":"x"} in a frame of 18 bytes of type 10.
    ASSERT_FALSE((*control)->write(std::string("\x12\x00\x0a\x00", 4) + R"({"connId":"x"})"));
    auto reverse = listener->accept();
    ASSERT_TRUE(reverse);
    EXPECT_EQ(readHead(**reverse), setupHead("/api/dhns/proxy/", "Proxyid: x"));
    // The namespace process serves its HTTP service there; the address request runs `ip`.
    const std::string address = R"({"ip":"10.0.0.5","mask":"255.255.255.0","gateway":"10.0.0.1"})";
    ASSERT_FALSE(
        (*reverse)->write("GET /api/dhns/alive/ HTTP/1.1\r\nHost: localhost\r\n\r\n"
                          "POST /api/dhns/static/ HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
                          std::to_string(address.size()) + "\r\nConnection: close\r\n\r\n" + address));
    (*reverse)->setReadDeadline(platform::SteadyClock::now() + testsupport::kEventually);
    std::string replies = dhnstest::readRest(**reverse);
    EXPECT_THAT(replies, MatchesRegex("HTTP/1\\.1 200 OK\r\n(.*\r\n)*\r\nOK"
                                      "HTTP/1\\.1 200 OK\r\n(.*\r\n)*\r\nOK"));

    // A connection to port 80 of the namespace comes out as a tunnel to the router's port 80.
    std::ofstream(state + "/tunnel").close();
    auto tunnel = listener->accept();
    ASSERT_TRUE(tunnel);
    EXPECT_EQ(readHead(**tunnel), setupHead("/api/dhns/forward/", "Targetaddr: 127.0.0.1:80"));
    EXPECT_THAT(readHead(**tunnel), testing::StartsWith("GET /index.html HTTP/1.1\r\n"));
    ASSERT_FALSE((*tunnel)->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nrouter"));
    (*tunnel)->close();

    (*control)->close();
    std::ofstream(state + "/done").close();
    auto r = ran.get();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto b = e2e::blocks(r.out);
    EXPECT_EQ(b["tunnel"], "router\n");
    EXPECT_EQ(b["log"], "dhns client readMessage failed, err= EOF\ndhns closed\n");
    EXPECT_EQ(sandbox_.calls(),
              (std::vector<std::vector<std::string>>{{"ip", "link", "set", "dheth1", "up"},
                                                     {"ip", "addr", "flush", "dev", "dheth1"},
                                                     {"ip", "addr", "add", "10.0.0.5/24", "dev", "dheth1"},
                                                     {"ip", "route", "add", "default", "via", "10.0.0.1"}}));
}

}  // namespace
