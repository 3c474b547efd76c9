// The back end's connection bus and control connection, with the namespace process played
// by the test over socket pairs.
#include "dhns/dhns_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <future>
#include <thread>

#include "dhns/conn_test_util.h"
#include "dhns/message.h"
#include "lib/logger/capture_writer.h"
#include "platform/http/listener.h"
#include "support/eventually.h"

namespace {

using namespace std::chrono_literals;
using dhnstest::connPair;
using dhnstest::readRest;
using testing::ElementsAre;
using testing::EndsWith;
using testing::MatchesRegex;

struct Frame {
    uint16_t type = 0;
    std::string payload;
    platform::Error err;
};

std::string connIdOf(const std::string& payload) {
    dhns::MessageDhnsNewConn msg;
    EXPECT_FALSE(platform::json::unmarshal(payload, msg));
    return msg.ConnID;
}

Frame readFrame(platform::http::Conn& conn) {
    std::array<char, dhns::kReadBufferSize> buf{};
    conn.setReadDeadline(platform::SteadyClock::now() + testsupport::kEventually);
    auto [length, type, err] = dhns::ReadMessage(conn, buf);
    return {type, std::string(buf.data(), length), err};
}

// The line texts of a plain log, without their date and time.
std::vector<std::string> texts(loggertest::CaptureWriter& w) {
    std::vector<std::string> out;
    // Skips the 20 characters of date, time and blank and leaves out the closing newline, hence
    // the 21: a line of 40 characters gives 19.
    for (const auto& line : w.lines()) out.push_back(line.substr(20, line.size() - 21));
    return out;
}

// A test calls start() first and then control(), whose thread uses server_. Members are destroyed
// in reverse order, so the server goes before the context and the loggers it was given.
class Bus : public testing::Test {
protected:
    void start(dhns::ServerOptions options = {}) {
        server_ = std::make_unique<dhns::DhnsServer>(*debug_, plain_, std::move(options));
    }
    // Serves a control connection on a thread; the test holds the namespace process's end.
    std::unique_ptr<platform::http::FdConn> control() {
        auto [mine, theirs] = connPair();
        handlers_.emplace_back([this, c = std::shared_ptr<platform::http::FdConn>(std::move(mine))]() mutable {
            server_->HandleConn(ctx_, std::unique_ptr<platform::http::Conn>(new ForwardConn(c)));
        });
        // The move is needed: a structured binding is not moved implicitly on return, and a
        // unique_ptr cannot be copied.
        return std::move(theirs);
    }
    void TearDown() override {
        // Cancelling comes first, or join() could wait for a handler that is still serving. Tests
        // that join a thread themselves also take it out of handlers_, since joining it again
        // would throw.
        cancel_();
        for (auto& t : handlers_) t.join();
    }

    // Lets a handler thread own a connection that the test made.
    struct ForwardConn : platform::http::Conn {
        explicit ForwardConn(std::shared_ptr<platform::http::FdConn> c) : c(std::move(c)) {}
        platform::Result<size_t> read(char* b, size_t n) override { return c->read(b, n); }
        platform::Error write(std::string_view d) override { return c->write(d); }
        void setReadDeadline(std::optional<platform::SteadyClock::time_point> w) override { c->setReadDeadline(w); }
        void setWriteDeadline(std::optional<platform::SteadyClock::time_point> w) override { c->setWriteDeadline(w); }
        platform::Error closeWrite() override { return c->closeWrite(); }
        void abort() override { c->abort(); }
        void close() override { c->close(); }
        std::string remoteAddr() const override { return c->remoteAddr(); }
        std::shared_ptr<platform::http::FdConn> c;
    };

    std::shared_ptr<loggertest::CaptureWriter> debugLines_ = std::make_shared<loggertest::CaptureWriter>();
    std::shared_ptr<logger::Logger> debug_ = [this] {
        auto l = logger::New(debugLines_);
        l->SetDebug("", true);
        return l;
    }();
    std::shared_ptr<loggertest::CaptureWriter> plainLines_ = std::make_shared<loggertest::CaptureWriter>();
    logger::PlainLogger plain_{plainLines_};
    std::pair<platform::Context, platform::CancelFunc> life_ = platform::withCancel(platform::Context::background());
    // These two are references into life_, which therefore has to be declared above them.
    const platform::Context& ctx_ = life_.first;
    platform::CancelFunc& cancel_ = life_.second;
    std::unique_ptr<dhns::DhnsServer> server_;
    std::vector<std::thread> handlers_;
};

TEST_F(Bus, EachPingGetsOnePong) {
    start();
    auto ns = control();
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(dhns::WriteMessage(*ns, dhns::msgTypePing, dhns::MessagePingPong{"ping"}));
    // Frames of other types are read and ignored.
    ASSERT_FALSE(dhns::writeFrame(*ns, 42, "{}"));
    ASSERT_FALSE(dhns::writeFrame(*ns, dhns::msgTypePing, R"({"msg":"ping"})"));
    // Three pings before the frame of type 42 and one after it make four pongs; the fourth shows
    // that the unknown frame did not end the connection.
    for (int i = 0; i < 4; ++i) {
        auto f = readFrame(*ns);
        ASSERT_FALSE(f.err) << f.err.message();
        EXPECT_EQ(f.type, dhns::msgTypePong);
        EXPECT_EQ(f.payload, R"({"msg":"pong"})");
    }
    ns->close();
    // Joining before the log is read makes it complete, as its last line is written while the
    // handler ends.
    handlers_.back().join();
    handlers_.pop_back();
    EXPECT_THAT(texts(*plainLines_),
                ElementsAre("new dhns connect in", "dhns server read err= EOF", "dhns server conn closed"));
}

TEST_F(Bus, OneControlConnectionAtATime) {
    start();
    auto first = control();
    // The answered ping proves that the first connection is being served before the second
    // arrives; without it the two handler threads could start in either order.
    ASSERT_FALSE(dhns::WriteMessage(*first, dhns::msgTypePing, dhns::MessagePingPong{"ping"}));
    ASSERT_EQ(readFrame(*first).type, dhns::msgTypePong);
    // The second is closed without a reply while the first is current.
    auto second = control();
    EXPECT_EQ(readRest(*second), "");
    // After the first ends, the next one is taken.
    first->close();
    // Both handlers have to finish before the third connects, or the first might still count as
    // current and the third be refused.
    for (auto& t : handlers_) t.join();
    handlers_.clear();
    auto third = control();
    ASSERT_FALSE(dhns::WriteMessage(*third, dhns::msgTypePing, dhns::MessagePingPong{"ping"}));
    EXPECT_EQ(readFrame(*third).type, dhns::msgTypePong);
}

TEST_F(Bus, SilentControlConnectionIsGivenUp) {
    // Nothing is sent on this connection, so the 100 ms read limit alone ends it, and the log
    // shows a timeout where a closed peer gives EOF.
    start({.readLimit = 100ms});
    auto ns = control();
    EXPECT_EQ(readRest(*ns), "") << "closed without a frame";
    handlers_.back().join();
    handlers_.pop_back();
    EXPECT_THAT(texts(*plainLines_), ElementsAre("new dhns connect in", "dhns server read err= read: i/o timeout",
                                                 "dhns server conn closed"));
}

// The namespace process's side of a dial: read the new-connection message and open a reverse
// connection with its id, whose far end answers one HTTP request with `reply`.
std::string answerDial(dhns::DhnsServer& server, platform::http::Conn& control, const std::string& reply,
                       std::string* idOut = nullptr) {
    // The caller has to run the dial on another thread: this one blocks until the dial's message
    // arrives, then plays the far end.
    auto f = readFrame(control);
    EXPECT_FALSE(f.err) << f.err.message();
    EXPECT_EQ(f.type, dhns::msgTypeDhnsNewConn);
    std::string id = connIdOf(f.payload);
    if (idOut) *idOut = id;
    auto [backEnd, nsEnd] = connPair();
    EXPECT_FALSE(server.PutDhnsConn(id, std::move(backEnd)));
    std::string request;
    char buf[4096];
    // Reading stops once the empty line after the head has arrived, so the returned request may
    // lack its body.
    while (request.find("\r\n\r\n") == std::string::npos) {
        auto n = nsEnd->read(buf, sizeof buf);
        if (!n || *n == 0) break;
        request.append(buf, *n);
    }
    EXPECT_FALSE(nsEnd->write(reply));
    return request;
}

TEST_F(Bus, RequestsTravelOverReverseConnections) {
    start();
    auto ns = control();
    struct Case {
        std::string reply;
        bool want;
    };
    // Only status 200 together with the body "OK" counts as alive: the second case fails on the
    // body, the third on the status.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK", true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nFAILED", false},
        {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // alive() waits for a reverse connection that answerDial() supplies on this thread, so it
        // has to run on its own.
        auto got = std::async(std::launch::async, [&] { return server_->alive(platform::Context::background()); });
        std::string id;
        std::string request = answerDial(*server_, *ns, c.reply, &id);
        EXPECT_EQ(got.get(), c.want);
        // The pattern is that of a version 4 UUID: a 4 opens the third group and 8, 9, a or b the
        // fourth.
        EXPECT_THAT(id, MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
        EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /api/dhns/alive/ HTTP/1.1");
    }

    auto got = std::async(std::launch::async, [&] {
        return server_->setupNetwork(platform::Context::background(), {"10.0.0.5", "255.255.255.0", "", false});
    });
    std::string request = answerDial(*server_, *ns, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK");
    EXPECT_TRUE(got.get());
    EXPECT_THAT(request, testing::StartsWith("POST /api/dhns/static/ HTTP/1.1\r\nHost: localhost\r\n"));
    EXPECT_THAT(request, testing::HasSubstr("Content-Type: application/json\r\n"));
}

TEST_F(Bus, ArrivalsNobodyWaitsForAreClosed) {
    start();
    auto [backEnd, nsEnd] = connPair();
    // The id is well formed but registered by no dial. PutDhnsConn() reports no error for it; the
    // peer just sees the connection end.
    EXPECT_FALSE(server_->PutDhnsConn("0b7c3a52-1f7e-4d2b-9a3e-5f1c2d3e4f50", std::move(backEnd)));
    EXPECT_EQ(readRest(*nsEnd), "");
}

TEST_F(Bus, UnansweredRegistrationsExpire) {
    start({.bus = {.tick = 20ms, .expiry = 100ms}});
    auto began = platform::SteadyClock::now();
    // The background context has no deadline, so it is the 100 ms expiry that ends this wait, with
    // "unexpected EOF".
    auto conn = server_->DialDhns(platform::Context::background());
    auto took = platform::SteadyClock::now() - began;
    ASSERT_FALSE(conn);
    EXPECT_EQ(conn.error().message(), "unexpected EOF");
    EXPECT_GE(took, 100ms);
    EXPECT_LT(took, testsupport::kEventually / 2);
    EXPECT_EQ(server_->pendingDials(), 0u);
    // The message waited in the queue: it goes out to the next control connection, and the
    // reverse connection opened for it is closed as not pending.
    auto ns = control();
    auto f = readFrame(*ns);
    ASSERT_EQ(f.type, dhns::msgTypeDhnsNewConn);
    auto [backEnd, nsEnd] = connPair();
    EXPECT_FALSE(server_->PutDhnsConn(connIdOf(f.payload), std::move(backEnd)));
    EXPECT_EQ(readRest(*nsEnd), "");
}

TEST_F(Bus, DialEndsWithItsCaller) {
    start();
    // The bus keeps its default times here, so the caller's 100 ms deadline ends the dial; the
    // error is then the context's own and not the "unexpected EOF" of an expired registration. The
    // pending entry is removed all the same.
    auto [ctx, cancel] = platform::withTimeout(platform::Context::background(), 100ms);
    auto conn = server_->DialDhns(ctx);
    ASSERT_FALSE(conn);
    EXPECT_TRUE(conn.error().is(platform::deadlineExceeded())) << conn.error().message();
    EXPECT_EQ(server_->pendingDials(), 0u);
}

TEST_F(Bus, TunnelsReachOnlyTheirTargets) {
    auto echo = platform::http::Listener::tcp("127.0.0.1:0");
    ASSERT_TRUE(echo);
    std::thread echoer([&] {
        auto c = echo->accept();
        ASSERT_TRUE(c);
        char got[3];
        for (size_t n = 0; n < sizeof got;) n += (*c)->read(got + n, sizeof got - n).value_or(sizeof got);
        (*c)->write("hello " + std::string(got, sizeof got));
    });
    // Binding a free port and closing it again gives an address where nothing listens, so the dial
    // to it is refused.
    auto refused = platform::http::Listener::tcp("127.0.0.1:0");
    std::string refusedAddr = refused->addr();
    refused->close();
    // Each allowed name is mapped to the address really dialled, so the request for port 22
    // reaches the echo listener and not a service on the machine.
    start({.tunnels = {{"127.0.0.1:22", echo->addr()}, {"127.0.0.1:80", refusedAddr}}});
    EXPECT_TRUE(server_->tunnelAllowed("127.0.0.1:22"));
    EXPECT_TRUE(server_->tunnelAllowed("127.0.0.1:80"));
    // The match is on the exact text: another port, an empty name, a host name for the same
    // address and a trailing space are all turned down.
    for (const char* other : {"127.0.0.1:8080", "", "localhost:22", "127.0.0.1:22 "})
        EXPECT_FALSE(server_->tunnelAllowed(other)) << other;

    auto [backEnd, client] = connPair();
    // forward() returns only when the tunnel has ended, so it needs a thread while the test talks
    // through the other end.
    std::thread tunnel([&, c = std::move(backEnd)]() mutable { server_->forward(ctx_, std::move(c), "127.0.0.1:22"); });
    ASSERT_FALSE(client->write("abc"));
    // The target's end ends the tunnel.
    EXPECT_EQ(readRest(*client), "hello abc");
    tunnel.join();
    echoer.join();

    auto [backEnd2, client2] = connPair();
    server_->forward(ctx_, std::move(backEnd2), "127.0.0.1:80");
    EXPECT_EQ(readRest(*client2), "");
    // One line for both tunnels: the one that worked logged nothing here.
    ASSERT_EQ(debugLines_->lines().size(), 1u);
    EXPECT_THAT(debugLines_->lines()[0], testing::HasSubstr("remote dial failed: dial tcp " + refusedAddr));
}

}  // namespace
