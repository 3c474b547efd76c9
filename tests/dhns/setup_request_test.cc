// The set-up heads, byte for byte, and what a connection carries once it is set up.
#include "dhns/setup_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "dhns/conn_test_util.h"
#include "platform/http/listener.h"
#include "support/fixture_tree.h"

namespace {

TEST(SetupHead, Golden) {
    struct Case {
        std::string_view path, name, value;
        std::string want;
    };
    // BufferLen is the size of the whole head, its own line and the closing blank line included.
    // The empty id gives 102; the proxy path is two characters shorter and the id adds 36, so the
    // second head has 136. In the last case CR and LF each become one space, so the value still
    // counts 10 characters.
    const Case cases[] = {
        {dhns::kConnectPath, dhns::kProxyIdHeader, "",
         "GET /api/dhns/connect/ HTTP/1.1\r\nHost: \r\nUser-Agent: Go-http-client/1.1\r\n"
         "BufferLen: 102\r\nProxyid: \r\n\r\n"},
        {dhns::kProxyPath, dhns::kProxyIdHeader, "0b7c3a52-1f7e-4d2b-9a3e-5f1c2d3e4f50",
         "GET /api/dhns/proxy/ HTTP/1.1\r\nHost: \r\nUser-Agent: Go-http-client/1.1\r\n"
         "BufferLen: 136\r\nProxyid: 0b7c3a52-1f7e-4d2b-9a3e-5f1c2d3e4f50\r\n\r\n"},
        {dhns::kForwardPath, dhns::kTargetAddrHeader, "127.0.0.1:22",
         "GET /api/dhns/forward/ HTTP/1.1\r\nHost: \r\nUser-Agent: Go-http-client/1.1\r\n"
         "BufferLen: 117\r\nTargetaddr: 127.0.0.1:22\r\n\r\n"},
        // A value cannot start a line of its own.
        {dhns::kProxyPath, dhns::kProxyIdHeader, "x\r\nEvil: 1",
         "GET /api/dhns/proxy/ HTTP/1.1\r\nHost: \r\nUser-Agent: Go-http-client/1.1\r\n"
         "BufferLen: 110\r\nProxyid: x  Evil: 1\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        auto head = dhns::setupHead(c.path, c.name, c.value);
        ASSERT_TRUE(head) << head.error().message();
        EXPECT_EQ(*head, c.want);
        // Checks the table itself: the number written in the expected text has to equal that
        // text's size.
        EXPECT_NE(c.want.find("BufferLen: " + std::to_string(c.want.size()) + "\r\n"), std::string::npos);
    }
}

TEST(SetupHead, LengthNeedsThreeDigits) {
    // 100 bytes of head around the value: 899 bytes still fit, 900 do not.
    EXPECT_TRUE(dhns::setupHead(dhns::kProxyPath, dhns::kProxyIdHeader, std::string(899, 'a')));
    // 100 + 900 = 1000 is the first size that needs a fourth digit; 999 is the largest head that
    // is built.
    auto head = dhns::setupHead(dhns::kProxyPath, dhns::kProxyIdHeader, std::string(900, 'a'));
    ASSERT_FALSE(head);
    EXPECT_EQ(head.error().message(), "set-up head of 1000 bytes is too long");
}

TEST(Connect, WritesTheHeadAndLeavesTheStreamToTheRole) {
    testsupport::FixtureTree tree;
    const std::string path = tree.root() + "/local.sock";
    auto listener = platform::http::Listener::unix(path);
    ASSERT_TRUE(listener);
    // Returns although nobody has accepted yet: the listening socket queues the connection, so one
    // thread can play both sides. It also means that connect waits for no answer to its head.
    auto conn = dhns::connect(path, dhns::kConnectPath, dhns::kProxyIdHeader, "");
    ASSERT_TRUE(conn) << conn.error().message();
    auto peer = listener->accept();
    ASSERT_TRUE(peer);
    // The caller's first bytes follow the head directly, with nothing in between.
    ASSERT_FALSE((*conn)->write("frames"));
    (*conn)->close();
    EXPECT_EQ(dhnstest::readRest(**peer), *dhns::setupHead(dhns::kConnectPath, dhns::kProxyIdHeader, "") + "frames");

    // Nothing listens at this path, so the dial itself fails. Only the start of the message is
    // compared, as the check does not depend on the path or the system's error text.
    auto refused = dhns::connect(tree.root() + "/none.sock", dhns::kConnectPath, dhns::kProxyIdHeader, "");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message().find("dial unix"), 0u) << refused.error().message();
}

}  // namespace
