/*
 * Runs a ForeignChecker against a TLS server and an address echo server, both on loopback, while a
 * fake executor answers the LAN device query and a fixture tree supplies the ARP table. Each case
 * asks for the status twice: the first answer is the empty one given while the check runs, the
 * second, after waitForCheck, carries the outcome. The last case shows that the status follows the
 * TLS test alone: it stays a success though the echo service and the LAN query both fail.
 */
#include "service/checkers/checker_foreign.h"

#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"
#include "support/loopback_server.h"
#include "support/test_tls.h"
#include "utils/settings.h"

namespace {

using testsupport::FakeExecutor;
using testsupport::FixtureTree;
using testsupport::Reply;

// A test CA, a certificate it signed for "localhost", and a TLS server on loopback
// presenting it, for the whole suite.
class ForeignCheckerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The server is built from the CA, so the CA comes first here and is deleted last.
        ca_ = new testsupport::TestCa;
        server_ = new testsupport::TlsServer(*ca_, ca_->dir(), {});
        port_ = server_->port();
    }

    static void TearDownTestSuite() {
        delete server_;
        delete ca_;
    }

    static inline testsupport::TestCa* ca_ = nullptr;
    static inline testsupport::TlsServer* server_ = nullptr;
    static inline uint16_t port_ = 0;
};

// With sh -c, the argument after the script becomes $0, so the script asks about "lan". It exits 1
// before printing a device if that network is down, which the last case imitates.
const std::vector<std::string> kLanDevice = {
    "sh", "-c",
    R"(. /lib/functions/network.sh; network_is_up "$0" || exit 1 ; network_get_device device "$0" ; echo "$device")",
    "lan"};

// Copies both settings when built and puts them back when it goes out of scope, so later tests
// don't dial servers that are gone.
struct ForeignSettingsGuard {
    utils::Endpoint target = utils::foreignTarget();
    std::string echo = utils::addressEchoHost();
    ~ForeignSettingsGuard() {
        utils::setForeignTarget(target);
        utils::setAddressEchoHost(echo);
    }
};

TEST_F(ForeignCheckerTest, TlsTestAddressAndNeighbours) {
    struct Case {
        const char* name;
        const char* host;  // the name dialled; the certificate names "localhost"
        bool testRoots;    // trust the test CA, else the system's roots
        int echoStatus;
        Reply lan;
        service::NetworkOnlineStatus want;
        const char* address;
        int count;
    };
    const Case cases[] = {
        {"trusted certificate for the name", "localhost", true, 200, Reply{"br-lan\n"}, service::netSuccess,
         "203.0.113.7", 2},
        {"the system's roots do not know the test CA", "localhost", false, 200, Reply{"br-lan\n"}, service::netFailed,
         "203.0.113.7", 2},
        {"the certificate names another host", "127.0.0.1", true, 200, Reply{"br-lan\n"}, service::netFailed,
         "203.0.113.7", 2},
        {"echo service fails, LAN down", "localhost", true, 500, Reply{.status = 1}, service::netSuccess, "", 0},
    };
    ForeignSettingsGuard restore;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testnet::LoopbackServer echo(
            [&](const testnet::SeenRequest&) { return testnet::reply(c.echoStatus, "203.0.113.7\n"); });
        utils::setAddressEchoHost(echo.hostPort());
        utils::setForeignTarget({c.host, port_});
        FixtureTree tree;
        // Two entries on br-lan, the device the fake names, give the expected count of 2; the
        // heading is not counted.
        tree.write("/proc/net/arp",
                   "IP address       HW type     Flags       HW address            Mask     Device\n"
                   "192.168.1.20     0x1         0x2         aa:bb:cc:dd:ee:01     *        br-lan\n"
                   "192.168.1.23     0x1         0x2         aa:bb:cc:dd:ee:03     *        br-lan\n");
        FakeExecutor fake;
        fake.onArgs(kLanDevice, c.lan);

        // The clock stands still, so the first result cannot grow old and cause a second check.
        const auto now = platform::SteadyClock::time_point{};
        service::ForeignChecker checker(service::Dialer{testsupport::kEventually, c.testRoots ? ca_->caFile() : ""},
                                        [&] { return now; });
        platform::net::Client client({.timeout = testsupport::kEventually});
        auto first = checker.GetStatus(client);
        EXPECT_EQ(first.status, service::netDetecting);
        EXPECT_EQ(first.publicIPv4, "");
        EXPECT_EQ(first.countDevice, 0);
        checker.waitForCheck();
        auto second = checker.GetStatus(client);
        EXPECT_EQ(second.status, c.want);
        // The echo body ends in a newline, the expected address does not.
        EXPECT_EQ(second.publicIPv4, c.address);
        EXPECT_EQ(second.countDevice, c.count);
        EXPECT_EQ(echo.seen().size(), 1u) << "one check only";
    }
}

}  // namespace
