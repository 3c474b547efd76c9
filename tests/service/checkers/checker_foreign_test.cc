#include "service/checkers/checker_foreign.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/exec/exec.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"
#include "support/loopback_server.h"
#include "utils/settings.h"

namespace {

using testsupport::FakeExecutor;
using testsupport::FixtureTree;
using testsupport::Reply;
using namespace std::chrono_literals;

// A loopback port nothing listens on now.
uint16_t freePort() {
    testnet::LoopbackServer gone([](const testnet::SeenRequest&) { return std::string(); });
    return static_cast<uint16_t>(gone.port());
}

bool accepts(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// A test CA, a certificate it signed for "localhost", and a TLS server on loopback
// presenting it (openssl s_server, killed when the suite ends).
class ForeignCheckerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/tls-test-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        std::ofstream(dir_ + "/leaf.ext") << "subjectAltName=DNS:localhost\nbasicConstraints=critical,CA:FALSE\n";
        const std::vector<std::vector<std::string>> steps = {
            {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", dir_ + "/ca.key", "-out", dir_ + "/ca.pem", "-days", "3650", "-subj", "/CN=Test CA"},
            {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             dir_ + "/leaf.key", "-out", dir_ + "/leaf.csr", "-subj", "/CN=localhost"},
            {"openssl", "x509", "-req", "-in", dir_ + "/leaf.csr", "-CA", dir_ + "/ca.pem", "-CAkey", dir_ + "/ca.key",
             "-CAcreateserial", "-out", dir_ + "/leaf.pem", "-days", "3650", "-extfile", dir_ + "/leaf.ext"},
        };
        for (const auto& argv : steps) {
            auto r = platform::exec::run(platform::Context::background(), platform::exec::Command::args(argv));
            ASSERT_FALSE(r.error) << argv[1] << ": " << r.error.message() << "\n" << r.err;
        }
        port_ = freePort();
        auto [ctx, stop] = platform::withCancel(platform::Context::background());
        stopServer_ = stop;
        server_ = std::thread([ctx = ctx] {
            platform::exec::run(ctx, platform::exec::Command::args({"openssl", "s_server", "-quiet", "-accept",
                                                                    fmt::format("127.0.0.1:{}", port_), "-cert",
                                                                    dir_ + "/leaf.pem", "-key", dir_ + "/leaf.key"}));
        });
        for (int i = 0; i < 100 && !accepts(port_); ++i) std::this_thread::sleep_for(50ms);
    }

    static void TearDownTestSuite() {
        if (stopServer_) stopServer_();
        if (server_.joinable()) server_.join();
        std::filesystem::remove_all(dir_);
    }

    static inline std::string dir_;
    static inline uint16_t port_ = 0;
    static inline platform::CancelFunc stopServer_;
    static inline std::thread server_;
};

const std::vector<std::string> kLanDevice = {
    "sh", "-c",
    R"(. /lib/functions/network.sh; network_is_up "$0" || exit 1 ; network_get_device device "$0" ; echo "$device")",
    "lan"};

struct SettingsGuard {
    utils::Endpoint target = utils::foreignTarget();
    std::string echo = utils::addressEchoHost();
    ~SettingsGuard() {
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
    SettingsGuard restore;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testnet::LoopbackServer echo(
            [&](const testnet::SeenRequest&) { return testnet::reply(c.echoStatus, "203.0.113.7\n"); });
        utils::setAddressEchoHost(echo.hostPort());
        utils::setForeignTarget({c.host, port_});
        FixtureTree tree;
        tree.write("/proc/net/arp",
                   "IP address       HW type     Flags       HW address            Mask     Device\n"
                   "192.168.1.20     0x1         0x2         aa:bb:cc:dd:ee:01     *        br-lan\n"
                   "192.168.1.23     0x1         0x2         aa:bb:cc:dd:ee:03     *        br-lan\n");
        FakeExecutor fake;
        fake.onArgs(kLanDevice, c.lan);

        const auto now = platform::SteadyClock::time_point{};
        service::ForeignChecker checker(service::Dialer{5s, c.testRoots ? dir_ + "/ca.pem" : ""}, [&] { return now; });
        platform::net::Client client({.timeout = 20s});
        auto first = checker.GetStatus(client);
        EXPECT_EQ(first.status, service::netDetecting);
        EXPECT_EQ(first.publicIPv4, "");
        EXPECT_EQ(first.countDevice, 0);
        checker.waitForCheck();
        auto second = checker.GetStatus(client);
        EXPECT_EQ(second.status, c.want);
        EXPECT_EQ(second.publicIPv4, c.address);
        EXPECT_EQ(second.countDevice, c.count);
        EXPECT_EQ(echo.seen().size(), 1u) << "one check only";
    }
}

}  // namespace
