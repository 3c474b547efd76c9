// The namespace process against a back end played by the test: a plain unix listener that
// reads the set-up heads and speaks the frames.
#include "dhns/dhns_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

#include "dhns/conn_test_util.h"
#include "dhns/message.h"
#include "dhns/setup_request.h"
#include "lib/logger/capture_writer.h"
#include "platform/http/listener.h"
#include "support/eventually.h"
#include "support/fixture_tree.h"

namespace {

using namespace std::chrono_literals;
using dhnstest::readHead;
using dhnstest::readRest;
using testing::HasSubstr;
using testing::StartsWith;

std::string expectedHead(std::string_view path, std::string_view name, std::string_view value) {
    return dhns::setupHead(path, name, value).value();
}

class NamespaceProcess : public testing::Test {
protected:
    void SetUp() override {
        auto l = platform::http::Listener::unix(socket_);
        ASSERT_TRUE(l);
        backEnd_ = std::move(*l);
    }
    std::unique_ptr<platform::http::FdConn> accept() {
        auto c = backEnd_.accept();
        EXPECT_TRUE(c);
        return c ? std::move(*c) : nullptr;
    }
    // The lines of the plain log without their date and time.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const auto& l : plainLines_->lines()) out.push_back(l.substr(20, l.size() - 21));
        return out;
    }

    testsupport::FixtureTree tree_;
    std::string socket_ = tree_.root() + "/local.sock";
    platform::http::Listener backEnd_;
    std::shared_ptr<loggertest::CaptureWriter> plainLines_ = std::make_shared<loggertest::CaptureWriter>();
    logger::PlainLogger plain_{plainLines_};
    // Tunnels on loopback ports of the test's choosing, never on 22 or 80 of the machine.
    dhns::ClientOptions options_{
        .tunnels = {{"127.0.0.1:0", 80}, {"127.0.0.1:0", 22}}, .pingEvery = 100ms, .retryAfter = 50ms};
};

TEST_F(NamespaceProcess, ControlConnectionPingsAndOpensReverseConnections) {
    auto began = platform::SteadyClock::now();
    dhns::DhnsClient client(socket_, plain_, options_);
    auto control = accept();
    EXPECT_EQ(readHead(*control), expectedHead(dhns::kConnectPath, dhns::kProxyIdHeader, ""));

    std::array<char, dhns::kReadBufferSize> buf{};
    control->setReadDeadline(platform::SteadyClock::now() + testsupport::kEventually);
    auto [length, type, err] = dhns::ReadMessage(*control, buf);
    ASSERT_FALSE(err) << err.message();
    EXPECT_GE(platform::SteadyClock::now() - began, 100ms) << "the first ping waits one period";
    EXPECT_EQ(type, dhns::msgTypePing);
    EXPECT_EQ(std::string(buf.data(), length), R"({"msg":"ping"})");

    // A pong and a new-connection payload that is no JSON are passed over.
    ASSERT_FALSE(dhns::WriteMessage(*control, dhns::msgTypePong, dhns::MessagePingPong{"pong"}));
    ASSERT_FALSE(dhns::writeFrame(*control, dhns::msgTypeDhnsNewConn, ""));
    ASSERT_FALSE(dhns::WriteMessage(*control, dhns::msgTypeDhnsNewConn, dhns::MessageDhnsNewConn{"x"}));
    auto reverse = accept();
    EXPECT_EQ(readHead(*reverse), expectedHead(dhns::kProxyPath, dhns::kProxyIdHeader, "x"));

    // The reverse connection carries the HTTP service, several requests in a row.
    ASSERT_FALSE(reverse->write("GET /api/dhns/alive/ HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    auto reply = readHead(*reverse);
    EXPECT_THAT(reply, StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(reply, HasSubstr("Content-Length: 2\r\n"));
    char ok[2];
    ASSERT_EQ(reverse->read(ok, 2).value_or(0), 2u);
    EXPECT_EQ(std::string(ok, 2), "OK");
    ASSERT_FALSE(reverse->write("GET /api/dhns/nothing/ HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n"));
    EXPECT_THAT(readRest(*reverse), StartsWith("HTTP/1.1 404 Not Found\r\n"));

    // The back end going away ends the control connection; the next attempt follows.
    // Pings still unread at close would turn the client's EOF into a reset, so the
    // back end says goodbye first and reads until the client closes too.
    ASSERT_FALSE(control->closeWrite());
    readRest(*control);
    control->close();
    auto again = accept();
    EXPECT_EQ(readHead(*again), expectedHead(dhns::kConnectPath, dhns::kProxyIdHeader, ""));
    EXPECT_THAT(lines(), testing::ElementsAre("unmarshal err= unexpected end of JSON input",
                                              "dhns client readMessage failed, err= EOF", "dhns closed"));
}

// A reverse connection whose dial blocks (the back end's queue of connections is full) must
// not stop the control connection's reader: the back end's goodbye is still read and answered
// with the next control connection.
TEST_F(NamespaceProcess, ABlockedReverseDialLeavesTheReaderFree) {
    dhns::DhnsClient client(socket_, plain_, options_);
    auto control = accept();
    EXPECT_EQ(readHead(*control), expectedHead(dhns::kConnectPath, dhns::kProxyIdHeader, ""));
    // The same path, now a listener whose queue holds no connection but the one put there.
    backEnd_.close();
    std::filesystem::remove(socket_);
    int full = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_.c_str());
    ASSERT_EQ(::bind(full, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(full, 0), 0);
    int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    ASSERT_FALSE(dhns::WriteMessage(*control, dhns::msgTypeDhnsNewConn, dhns::MessageDhnsNewConn{"x"}));
    ASSERT_FALSE(control->closeWrite());
    EXPECT_TRUE(testsupport::eventually([&] {
        auto got = lines();
        return std::find(got.begin(), got.end(), "dhns closed") != got.end();
    })) << "the reader is held by the reverse dial";

    // Closing the listener ends the dials waiting on it before the client goes.
    client.Close();
    ::close(full);
    ::close(filler);
}

TEST_F(NamespaceProcess, WithoutTheBackEnd) {
    backEnd_.close();
    std::filesystem::remove(socket_);
    dhns::DhnsClient client(socket_, plain_, options_);
    EXPECT_TRUE(testsupport::eventually([&] { return lines().size() >= 2; }));
    // The tunnels listen from the start; each connection is closed when no tunnel opens.
    auto addrs = client.tunnelAddrs();
    ASSERT_EQ(addrs.size(), 2u);
    auto conn = platform::http::dialTCP(addrs[1], 1000ms);
    ASSERT_TRUE(conn);
    EXPECT_EQ(readRest(**conn), "");
    client.Close();
    auto got = lines();
    ASSERT_GE(got.size(), 3u);
    // The letter case of the system's text is not ours.
    const std::string dialErr = "dial unix " + socket_ + ": connect: [Nn]o such file or directory";
    EXPECT_THAT(got[0], testing::MatchesRegex("connect dhns failed, err= " + dialErr));
    EXPECT_EQ(std::count_if(got.begin(), got.end(),
                            [&](const std::string& l) {
                                return testing::Value(l, testing::MatchesRegex("remote dial failed: " + dialErr));
                            }),
              1);
}

TEST_F(NamespaceProcess, TunnelsCarryBytesBothWays) {
    dhns::DhnsClient client(socket_, plain_, options_);
    auto control = accept();
    readHead(*control);
    auto addrs = client.tunnelAddrs();
    struct Case {
        std::string addr;
        std::string target;
    };
    const Case cases[] = {{addrs[0], "127.0.0.1:80"}, {addrs[1], "127.0.0.1:22"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto user = platform::http::dialTCP(c.addr, 1000ms);
        ASSERT_TRUE(user);
        ASSERT_FALSE((*user)->write("SSH-2.0-client\r\n"));
        auto tunnel = accept();
        EXPECT_EQ(readHead(*tunnel), expectedHead(dhns::kForwardPath, dhns::kTargetAddrHeader, c.target));
        char got[16];
        for (size_t n = 0; n < sizeof got;) n += tunnel->read(got + n, sizeof got - n).value_or(sizeof got);
        EXPECT_EQ(std::string(got, sizeof got), "SSH-2.0-client\r\n");
        ASSERT_FALSE(tunnel->write("SSH-2.0-router\r\n"));
        tunnel->close();
        EXPECT_EQ(readRest(**user), "SSH-2.0-router\r\n");
    }
}

}  // namespace
