// The namespace process's address request: the exact script for dheth1, and the refusals
// that run nothing.
#include "dhns/static_ip.h"

#include <gtest/gtest.h>

#include "platform/http/listener.h"
#include "platform/http/recorder.h"
#include "support/fake_executor.h"
#include "utils/settings.h"

namespace {

// Calls the handler directly, without a listener or routing, and returns the recorder holding its
// status, body and headers. The executor is not a parameter, so a test has to create its
// FakeExecutor before calling this and keep it until the call is over.
platform::http::Recorder post(const std::string& body) {
    auto r = platform::http::Request::make("POST", "/api/dhns/static/").value();
    r.setBody(std::make_shared<platform::io::StringReader>(body));
    platform::http::Recorder w;
    dhns::serveStaticIP(w, r);
    return w;
}

// Matches whatever command is run, so the reply given with it applies to each of them; what was
// run is checked afterwards through scripts().
auto anyCommand = [](const platform::exec::Command&) { return true; };

TEST(StaticIP, Scripts) {
    struct Case {
        const char* body;
        std::string script;
    };
    const Case cases[] = {
        {R"({"ip":"10.0.0.5","mask":"255.255.255.0","gateway":""})",
         "ip link set dheth1 up\nip addr flush dev dheth1\nip addr add '10.0.0.5/24' dev dheth1\n"},
        {R"({"ip":"192.168.1.20","mask":"255.255.254.0","gateway":"192.168.1.1","networkCheck":false})",
         "ip link set dheth1 up\nip addr flush dev dheth1\nip addr add '192.168.1.20/23' dev dheth1\n"
         "ip route add default via '192.168.1.1'\n"},
        // A mask whose ones are not contiguous, or one in IPv6 form, gives prefix length 0.
        {R"({"ip":"10.0.0.5","mask":"255.0.255.0"})",
         "ip link set dheth1 up\nip addr flush dev dheth1\nip addr add '10.0.0.5/0' dev dheth1\n"},
        {R"({"ip":"10.0.0.5","mask":"ffff:ffff::"})",
         "ip link set dheth1 up\nip addr flush dev dheth1\nip addr add '10.0.0.5/0' dev dheth1\n"},
        {R"({"ip":"10.0.0.5","mask":"255.255.255.255"})",
         "ip link set dheth1 up\nip addr flush dev dheth1\nip addr add '10.0.0.5/32' dev dheth1\n"},
        {R"({"ip":"10.0.0.5","mask":"0.0.0.0"})",
         "ip link set dheth1 up\nip addr flush dev dheth1\nip addr add '10.0.0.5/0' dev dheth1\n"},
        // Only the first value of the body counts.
        {R"({"ip":"10.0.0.5","mask":"255.255.255.0"} trailing)",
         "ip link set dheth1 up\nip addr flush dev dheth1\nip addr add '10.0.0.5/24' dev dheth1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        testsupport::FakeExecutor fake;
        fake.on(anyCommand, {});
        auto w = post(c.body);
        EXPECT_EQ(w.status(), 200);
        EXPECT_EQ(w.body(), "OK");
        // One entry is expected: the lines run together as a single script, not as a command each.
        EXPECT_EQ(fake.scripts(), std::vector<std::string>{c.script});
    }
}

TEST(StaticIP, Refusals) {
    struct Case {
        const char* body;
        int status;
        std::string reply;
    };
    // The address and gateway end up inside a shell script, so text that is not an IPv4 address
    // must be refused before anything runs. The mask is required, unlike the gateway: leaving it
    // out reports an invalid mask "". The last body needs the delimiter x because its text
    // contains )" and would end a plain raw string early.
    const Case cases[] = {
        {"", 400, "EOF\n"},
        {"{", 400, "unexpected EOF\n"},
        {R"({"ip":5})", 400, "json: cannot unmarshal number into Go struct field DhnsStatic.ip of type string\n"},
        {R"({"ip":"10.0.0.5","mask":"abc"})", 400, "invalid mask \"abc\"\n"},
        {R"({"ip":"10.0.0.5"})", 400, "invalid mask \"\"\n"},
        {R"({"ip":"fe80::1","mask":"255.255.255.0"})", 400, "invalid ipv4 address \"fe80::1\"\n"},
        {R"({"ip":"10.0.0.5; reboot","mask":"255.255.255.0"})", 400, "invalid ipv4 address \"10.0.0.5; reboot\"\n"},
        {R"x({"ip":"10.0.0.5","mask":"255.255.255.0","gateway":"$(reboot)"})x", 400,
         "invalid ipv4 gateway \"$(reboot)\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        testsupport::FakeExecutor fake;
        auto w = post(c.body);
        EXPECT_EQ(w.status(), c.status);
        EXPECT_EQ(w.body(), c.reply);
        EXPECT_EQ(w.sentHeader().get("Content-Type"), "text/plain; charset=utf-8");
        EXPECT_TRUE(fake.calls().empty()) << "no command runs";
    }
}

TEST(StaticIP, FailedScriptIs500) {
    testsupport::FakeExecutor fake;
    // The error output of the command does not reach the client; the reply holds only the exit
    // status.
    fake.on(anyCommand, {.err = "RTNETLINK answers: File exists\n", .status = 2});
    auto w = post(R"({"ip":"10.0.0.5","mask":"255.255.255.0"})");
    EXPECT_EQ(w.status(), 500);
    EXPECT_EQ(w.body(), "exit status 2\n");
}

// With networkCheck the address stays only for the test: no flush first, removed after.
TEST(StaticIP, NetworkCheck) {
    // Port 0 lets the system pick a free port. Nothing here calls accept, as the kernel completes
    // connections to a listening socket by itself.
    auto open = platform::http::Listener::tcp("127.0.0.1:0");
    ASSERT_TRUE(open);
    // Opened only to learn a port number and then closed, so that a connection to that port is
    // refused at once.
    auto closed = platform::http::Listener::tcp("127.0.0.1:0");
    const std::string closedAddr = closed->addr();
    closed->close();
    auto endpoint = [](const std::string& addr) {
        return utils::Endpoint{"127.0.0.1", static_cast<uint16_t>(std::stoi(addr.substr(addr.rfind(':') + 1)))};
    };
    // The resolvers are shared by the whole process, so they are saved here and put back at the
    // end of the test.
    const auto saved = utils::dnsResolvers();
    struct Case {
        std::array<utils::Endpoint, 2> resolvers;
        std::string reply;
    };
    // The first case shows that one reachable resolver is enough, even when the one before it
    // refuses.
    const Case cases[] = {
        {{endpoint(closedAddr), endpoint(open->addr())}, "OK"},
        {{endpoint(closedAddr), endpoint(closedAddr)}, "FAILED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        utils::setDnsResolvers(c.resolvers);
        testsupport::FakeExecutor fake;
        fake.on(anyCommand, {});
        auto w = post(R"({"ip":"10.0.0.5","mask":"255.255.255.0","gateway":"10.0.0.1","networkCheck":true})");
        // A failed check is still a 200; only the body tells it from a passed one.
        EXPECT_EQ(w.status(), 200);
        EXPECT_EQ(w.body(), c.reply);
        // The removal is a second script of its own and runs after both outcomes, so a failed
        // check does not leave the address behind.
        EXPECT_EQ(fake.scripts(),
                  (std::vector<std::string>{"ip link set dheth1 up\nip addr add '10.0.0.5/24' dev dheth1\n"
                                            "ip route add default via '10.0.0.1'\n",
                                            "ip addr del '10.0.0.5/24' dev dheth1"}));
    }
    utils::setDnsResolvers(saved);
}

TEST(StaticIP, Alive) {
    auto r = platform::http::Request::make("GET", "/api/dhns/alive/").value();
    platform::http::Recorder w;
    dhns::serveCheckAlive(w, r);
    EXPECT_EQ(w.status(), 200);
    EXPECT_EQ(w.body(), "OK");
}

}  // namespace
