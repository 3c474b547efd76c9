/*
 * Checks how the public address is read from an HTTP echo service, with a loopback server in its
 * place. getDDNSIP2 takes a full URL and reports why it failed; GetDDNSIP builds the URL from the
 * configured host and turns failures into an empty string.
 */
#include "utils/ddns_ip.h"

#include <gtest/gtest.h>

#include <atomic>

#include "expect_result.h"
#include "support/loopback_server.h"
#include "utils/settings.h"

namespace {

using namespace std::chrono_literals;
using platform::net::Client;
using platform::net::ClientOptions;
using testnet::LoopbackServer;
using testnet::SeenRequest;

TEST(DDNSIP, ReadsTheEchoReply) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string ip;
        std::string error;
    };
    const Case cases[] = {
        {"address and line feed", 200, "1.2.3.4\n", "1.2.3.4", ""},
        {"IPv6", 200, "2001:db8::5", "2001:db8::5", ""},
        {"blanks, then line feeds", 200, "\n  1.2.3.4  \n", "", "ip parse failed:  1.2.3.4  $"},
        {"blank before the line feed", 200, "1.2.3.4 \n", "", "ip parse failed:1.2.3.4 $"},
        {"line feeds inside blanks", 200, " \n1.2.3.4\n ", "1.2.3.4", ""},
        {"not an address", 200, "<html>", "", "ip parse failed:<html>$"},
        {"read cut at 4096 bytes", 200, "1.2.3.4" + std::string(5000, '\n') + "x", "1.2.3.4", ""},
        {"other status", 503, "1.2.3.4\n", "", "got ip failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&](const SeenRequest&) { return testnet::reply(c.status, c.body); });
        testutils::expectResult(utils::getDDNSIP2(Client(), server.url("/s")), c.ip, c.error);
        EXPECT_EQ(server.seen().at(0).head.substr(0, 17), "GET /s HTTP/1.1\r\n");
    }
}

TEST(DDNSIP, PublicAddressFromTheConfiguredHost) {
    std::atomic<int> status{200};
    LoopbackServer server([&](const SeenRequest&) { return testnet::reply(status, "203.0.113.7\n"); });
    // The host is a process-wide setting, so it is saved here and put back at the end for later
    // tests.
    std::string previous = utils::addressEchoHost();
    EXPECT_EQ(previous, "echo.orvaneos.net");
    // Takes host and port only; the request check below shows that GetDDNSIP adds the path "/s".
    utils::setAddressEchoHost(server.hostPort());
    EXPECT_EQ(utils::GetDDNSIP(Client(ClientOptions{5s})), "203.0.113.7");
    EXPECT_EQ(server.seen().at(0).head.substr(0, 17), "GET /s HTTP/1.1\r\n");
    status = 500;  // any failure reads as no address
    EXPECT_EQ(utils::GetDDNSIP(Client(ClientOptions{5s})), "");
    utils::setAddressEchoHost(previous);
}

}  // namespace
