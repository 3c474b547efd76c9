// The LAN sampler against the real connection-tracking table, in a private
// network namespace of the sandbox: loopback traffic between two sockets
// shows up as a rate for their addresses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "conntrack_hooks.h"
#include "sampler_support.h"
#include "service/statistics/conntrack.h"
#include "service/statistics/lan_stats.h"
#include "support/sandbox.h"

namespace {

using namespace std::chrono_literals;

// Sends real TCP traffic over loopback inside a private network namespace and checks the rates
// LanSampler derives from the kernel's flow counters. The outer test starts this same program
// again in the sandbox, with this variable set and only the disabled inner test selected, and
// judges it by exit status and output. Inside, byte accounting and the tracking rule must be on
// before the connection is made, and the sampler needs one pass before the traffic and one after
// it.
constexpr const char* kInside = "TV_CONNTRACK_INSIDE";
constexpr const char* kAcct = "/proc/sys/net/netfilter/nf_conntrack_acct";

// Closes the socket on the early return of a failed ASSERT too. A copy would close the same
// descriptor twice.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

sockaddr_in loopback(const char* ip, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

TEST(ConntrackSandbox, LoopbackTrafficShowsARate) {
    if (!testsupport::Sandbox::supported()) GTEST_SKIP() << "the sandbox needs root";
    if (!std::filesystem::exists(kAcct)) GTEST_SKIP() << "this kernel has no connection tracking";
    testsupport::Sandbox sandbox;
    sandbox.setEnv(kInside, "1");
    // Resolved here because /proc/self refers to whichever process reads it.
    auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The filter alone is not enough: tests with the DISABLED_ prefix are skipped unless the other
    // flag is given.
    auto r = sandbox.run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=ConntrackSandbox.DISABLED_Inside"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // A skipped test also exits with 0, so only the output tells it from a pass. The same goes for
    // a filter that matches nothing, which the check for one passed test catches.
    if (r.out.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << r.out;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out << r.err;
}

// Runs only inside the sandbox, started by the test above.
TEST(ConntrackSandbox, DISABLED_Inside) {
    if (!std::getenv(kInside)) GTEST_SKIP() << "runs inside the sandbox only";
    if (!std::filesystem::exists(kAcct)) GTEST_SKIP() << "this kernel has no connection tracking";
    // The temporary stream is destroyed at the end of the statement, which flushes the setting
    // before any flow exists.
    std::ofstream(kAcct) << "1\n";  // this namespace's setting only
    std::string hooks = servicetest::enableConntrackHooks();
    ASSERT_EQ(hooks, "");

    Fd server{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    auto serverAddr = loopback("127.0.0.2", 4242);
    ASSERT_EQ(::bind(server.fd, reinterpret_cast<sockaddr*>(&serverAddr), sizeof serverAddr), 0);
    ASSERT_EQ(::listen(server.fd, 1), 0);
    Fd client{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    // The two ends use different loopback addresses so that they count as two hosts; port 0 lets
    // the kernel choose.
    auto clientAddr = loopback("127.0.0.1", 0);
    ASSERT_EQ(::bind(client.fd, reinterpret_cast<sockaddr*>(&clientAddr), sizeof clientAddr), 0);
    ASSERT_EQ(::connect(client.fd, reinterpret_cast<sockaddr*>(&serverAddr), sizeof serverAddr), 0);
    Fd peer{::accept4(server.fd, nullptr, nullptr, SOCK_CLOEXEC)};
    ASSERT_GE(peer.fd, 0);

    servicetest::ManualClock clock;
    servicetest::DebugLines debug;
    service::LanSampler sampler(clock, debug.log(), std::make_unique<service::NetlinkConntrack>());
    sampler.wake(platform::Context::background());  // opens the samples

    std::string chunk(100000, 'x');
    ASSERT_EQ(::send(client.fd, chunk.data(), chunk.size(), 0), static_cast<ssize_t>(chunk.size()));
    size_t got = 0;
    char buf[65536];
    // TCP may deliver the chunk in pieces. All of it has to arrive before the second pass reads
    // the counters.
    while (got < chunk.size()) {
        ssize_t n = ::recv(peer.fd, buf, sizeof buf, 0);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    clock.advance(3s);
    sampler.tick(platform::Context::background());

    EXPECT_EQ(debug.lines(), std::vector<std::string>{});
    auto server2 = sampler.answer({.hostIP = "127.0.0.2"});
    ASSERT_EQ(server2.size(), 1u);
    ASSERT_EQ(server2[0].items.size(), 1u);
    // 100000 bytes over the divisor 3001 for a 3 s step give 33322 per second. This is a lower
    // bound, since the kernel also counts packet headers.
    EXPECT_GE(server2[0].items[0].rxAvg, 100000 * 1000 / 3001);
    auto client1 = sampler.answer({.hostIP = "127.0.0.1"});
    ASSERT_EQ(client1.size(), 1u);
    ASSERT_EQ(client1[0].items.size(), 1u);
    EXPECT_GE(client1[0].items[0].txAvg, 100000 * 1000 / 3001);
}

}  // namespace
