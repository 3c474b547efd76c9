// The DHNS routes on the service's unix socket, served for real: refusals and notices byte
// for byte, connections taken over with the bytes read past their head, and the namespace
// process reached back through its reverse connections.
#include "server/dhns_routes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dhns/dhns_client.h"
#include "dhns/setup_request.h"
#include "lib/logger/capture_writer.h"
#include "platform/http/http_test_util.h"
#include "server/unix_listener.h"
#include "server/unix_router.h"
#include "support/eventually.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testsupport::eventually;
using testsupport::kEventually;

// One request on a fresh connection: the reply's status line, Connection header and body.
struct RawReply {
    std::string status;
    std::string connection;
    std::string body;
    // Lets a test compare status, header and body in one step against a reply written out in full.
    bool operator==(const RawReply&) const = default;
};

// Used by the test library when a comparison fails. PrintToString quotes the body and escapes its
// line breaks, so a missing final newline can be seen.
std::ostream& operator<<(std::ostream& os, const RawReply& r) {
    return os << r.status << " | " << r.connection << " | " << testing::PrintToString(r.body);
}

class DhnsRoutes : public testing::Test {
protected:
    // Serves the unix routes of `s_`; `enabled` makes its connection bus first.
    void serve(bool enabled) {
        // The bus copies or uses options_ from this point, so a test that needs other options sets
        // them before it calls serve(true). With false, dhnsServer stays empty, and that is what
        // the routes answer 501 for.
        if (enabled) s_.dhnsServer = std::make_unique<dhns::DhnsServer>(*log_, plain_, options_);
        router_ = server::UnixRouterInit(s_);
        task_.emplace(socket_, router_.handler(), *log_);
        // The listener starts on its own time, so the first request must wait until the socket
        // accepts a connection. The probe connections are dropped at once.
        ASSERT_TRUE(eventually([&] { return platform::http::dialUnix(socket_).has_value(); }));
    }
    // Stops serving while the router, the backend and the folder holding the socket still exist.
    // Members are destroyed after TearDown, and task_ is declared last so that it would go first
    // in any case.
    void TearDown() override { task_.reset(); }

    // Opens a connection with a read deadline, so a reply that never comes fails the test after
    // kEventually and does not hang it.
    std::unique_ptr<platform::http::FdConn> dial() {
        auto c = platform::http::dialUnix(socket_);
        EXPECT_TRUE(c) << c.error().message();
        (*c)->setReadDeadline(platform::SteadyClock::now() + kEventually);
        return std::move(*c);
    }
    // Sends the request on a connection of its own and reads one reply by its framing, so it also
    // works when the server keeps the connection open.
    RawReply ask(const std::string& request) {
        auto c = dial();
        httptest::send(*c, request);
        httptest::ReplyReader reader(*c);
        auto [head, body] = reader.next();
        return {httptest::statusLine(head), httptest::headerOf(head, "Connection"), body};
    }
    // Content-Length is taken from the body, so the server gets exactly the bytes announced. The
    // body { is sent with length 1, and the unexpected EOF it earns is about the unfinished JSON,
    // not about missing bytes.
    static std::string post(const std::string& path, const std::string& body) {
        return "POST " + path + " HTTP/1.1\r\nHost: localhost\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    }

    // Declared first because socket_ is built from its root, and members are initialised in order
    // of declaration.
    testsupport::FixtureTree tree_;
    std::string socket_ = tree_.root() + "/local.sock";
    std::shared_ptr<logger::Logger> log_ = logger::New(nullptr);
    logger::PlainLogger plain_{std::make_shared<loggertest::CaptureWriter>()};
    dhns::ServerOptions options_;
    service::ServiceBackend s_;
    platform::http::Router router_;
    std::optional<server::UnixListenerTask> task_;
};

TEST_F(DhnsRoutes, DisabledAnswers501Everywhere) {
    serve(false);
    const RawReply disabled{"HTTP/1.1 501 Not Implemented", "", "ServiceDisabled\n"};
    // The request carries both the Proxyid and the Targetaddr header, so one text fits all three
    // paths and the 501 cannot be due to a missing header.
    for (std::string path : {"/api/dhns/connect/", "/api/dhns/proxy/", "/api/dhns/forward/"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ask("GET " + path + " HTTP/1.1\r\nHost: \r\nProxyid: x\r\nTargetaddr: 127.0.0.1:22\r\n\r\n"),
                  disabled);
    }
    for (std::string path : {"/api/dhns/dhnsChange/", "/api/dhns/dhcpValid/"}) {
        SCOPED_TRACE(path);
        // The same notice is accepted when the bus is enabled, so the refusal comes from the
        // service being off and not from the body.
        EXPECT_EQ(ask(post(path, R"({"action":"uciChange"})")), disabled);
    }
    EXPECT_FALSE(s_.dhnsEvents.state().ifaceChange) << "nothing else happens";
}

TEST_F(DhnsRoutes, RefusalsAndNotices) {
    serve(true);
    struct Case {
        std::string request;
        RawReply want;
    };
    // The cases share one server and run in order. Refusals on the GET routes, which would take
    // the connection over, announce close; those on the POST routes carry no such header. An
    // ifaceEvent needs two parameters: ["up"] is an error, ["down","wan"] is taken. The target on
    // port 8080 is refused because no tunnel is set up for it.
    const Case cases[] = {
        {"GET /api/dhns/proxy/ HTTP/1.1\r\nHost: \r\nProxyid: \r\n\r\n",
         {"HTTP/1.1 400 Bad Request", "close", "proxy error\n"}},
        {"GET /api/dhns/proxy/ HTTP/1.1\r\nHost: \r\n\r\n", {"HTTP/1.1 400 Bad Request", "close", "proxy error\n"}},
        {"GET /api/dhns/forward/ HTTP/1.1\r\nHost: \r\nTargetaddr: 127.0.0.1:8080\r\n\r\n",
         {"HTTP/1.1 400 Bad Request", "close", "target addr error\n"}},
        {"GET /api/dhns/forward/ HTTP/1.1\r\nHost: \r\nTargetaddr: \r\n\r\n",
         {"HTTP/1.1 400 Bad Request", "close", "target addr error\n"}},
        {"GET /api/dhns/forward/ HTTP/1.1\r\nHost: \r\nTARGETADDR: 10.0.0.1:22\r\n\r\n",
         {"HTTP/1.1 400 Bad Request", "close", "target addr error\n"}},
        {post("/api/dhns/dhnsChange/", R"({"action":"ifaceEvent","params":["up"]})"),
         {"HTTP/1.1 400 Bad Request", "", "error event\n"}},
        {post("/api/dhns/dhnsChange/", R"({"action":"ifaceEvent","params":["down","wan"]})"),
         {"HTTP/1.1 200 OK", "", "OK"}},
        {post("/api/dhns/dhnsChange/", R"({"action":"uciChange","params":null})"), {"HTTP/1.1 200 OK", "", "OK"}},
        {post("/api/dhns/dhnsChange/", "{"), {"HTTP/1.1 400 Bad Request", "", "unexpected EOF\n"}},
        {post("/api/dhns/dhcpValid/", R"({"ip":"192.168.1.50","gateway":"192.168.1.1","subnet":"255.255.255.0",)"
                                      R"("dns":""})"),
         {"HTTP/1.1 200 OK", "", "Found DHCP Server"}},
        {post("/api/dhns/dhcpValid/", R"({"ip":"","gateway":"","subnet":"","dns":""})"),
         {"HTTP/1.1 400 Bad Request", "", "empty ip\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(ask(c.request), c.want);
    }
    // Read after all cases, so it also shows what a refusal leaves alone: the last dhcpValid
    // request was turned down, and the address of the accepted one before it is still there.
    auto state = s_.dhnsEvents.state();
    EXPECT_TRUE(state.ifaceChange);
    ASSERT_TRUE(state.lastDhcp);
    EXPECT_EQ(state.lastDhcp->Ip, "192.168.1.50");
}

// Bytes that came with the head were read by the server already: they reach the target first.
TEST_F(DhnsRoutes, TunnelCarriesTheBytesReadWithItsHead) {
    // Port 0 lets the system pick a free port, and addr() then tells which one it was.
    auto target = platform::http::Listener::tcp("127.0.0.1:0");
    ASSERT_TRUE(target);
    // Maps the address a client asks for to the listener above, so the test never touches a real
    // service on port 22.
    options_.tunnels = {{"127.0.0.1:22", target->addr()}};
    serve(true);
    auto c = dial();
    // Head and first bytes leave in one write, which makes it likely that the server reads early,
    // together with the head.
    httptest::send(*c, *dhns::setupHead(dhns::kForwardPath, dhns::kTargetAddrHeader, "127.0.0.1:22") + "early,");
    auto peer = target->accept();
    ASSERT_TRUE(peer);
    (*peer)->setReadDeadline(platform::SteadyClock::now() + kEventually);
    // Sent only after the target has accepted, so these bytes travel through the finished tunnel.
    httptest::send(*c, "late");
    std::string got;
    char buf[64];
    // Ten is the length of early,late: 6 and 4. One read may return any part of it, so the loop
    // collects until all is there, or stops on an error, the deadline or the end of the stream.
    while (got.size() < 10) {
        auto n = (*peer)->read(buf, sizeof buf);
        if (!n || *n == 0) break;
        got.append(buf, *n);
    }
    EXPECT_EQ(got, "early,late");
    httptest::send(**peer, "from the router");
    (*peer)->close();
    // readAll returns when the connection ends, so this also needs the target's close to be passed
    // on to the client.
    EXPECT_EQ(httptest::readAll(*c), "from the router") << "no reply of the server's own";
}

TEST_F(DhnsRoutes, ReverseConnectionNobodyWaitsForIsClosed) {
    serve(true);
    auto c = dial();
    // The id is well formed, but no request of the bus has asked for a connection under it.
    httptest::send(*c,
                   *dhns::setupHead(dhns::kProxyPath, dhns::kProxyIdHeader, "0b7c3a52-1f7e-4d2b-9a3e-5f1c2d3e4f50"));
    EXPECT_EQ(httptest::readAll(*c), "");
}

// The namespace process against the real routes: its control connection is taken, and the
// back end's requests reach its HTTP service over reverse connections.
TEST_F(DhnsRoutes, NamespaceProcessAnswersTheBackEnd) {
    serve(true);
    auto nsLines = std::make_shared<loggertest::CaptureWriter>();
    logger::PlainLogger nsLog(nsLines);
    // The client connects by itself in the background, hence the wait below; a short retryAfter
    // keeps that wait brief if its first try fails. It uses nsLog, so it is declared after it and
    // destroyed before it.
    dhns::DhnsClient ns(socket_, nsLog, {.tunnels = {}, .retryAfter = 50ms});
    EXPECT_TRUE(eventually([&] { return s_.dhnsServer->alive(platform::Context::background()); }));

    testsupport::FakeExecutor fake;
    // Each command succeeds and is recorded, so the network set-up below changes nothing on the
    // machine.
    fake.on([](const platform::exec::Command&) { return true; }, {});
    EXPECT_TRUE(s_.dhnsServer->setupNetwork(platform::Context::background(), {"10.0.0.5", "255.255.255.0", "", false}));
    // The netmask is turned into a prefix length: three full bytes are 3 × 8 = 24 set bits, hence
    // /24. The old addresses are flushed before the new one is added, or they would remain beside
    // it.
    EXPECT_EQ(fake.scripts(), std::vector<std::string>{"ip link set dheth1 up\nip addr flush dev dheth1\n"
                                                       "ip addr add '10.0.0.5/24' dev dheth1\n"});

    // A second control connection is closed at once while the first is current.
    auto second = dial();
    httptest::send(*second, *dhns::setupHead(dhns::kConnectPath, dhns::kProxyIdHeader, ""));
    EXPECT_EQ(httptest::readAll(*second), "");
    // Turning the second connection away must not disturb the first, which still has to answer.
    EXPECT_TRUE(s_.dhnsServer->alive(platform::Context::background()));
}

}  // namespace
