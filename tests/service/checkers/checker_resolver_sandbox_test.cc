// The reachability check's time limits hold while the name server stays silent. Inside the
// sandbox the resolver is pointed at a UDP socket on loopback that reads every query and
// never answers, with the resolver's usual time-outs (5 s, two attempts: 10 s a name).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/net/http_client.h"
#include "service/checkers/checker_dial.h"
#include "service/checkers/checker_online.h"
#include "support/sandbox.h"
#include "utils/settings.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kInside = "TV_SILENT_RESOLVER_INSIDE";

// Takes every query on 127.0.0.1:53 and drops it.
class SilentNameServer {
public:
    SilentNameServer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(53);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (bound_) reader_ = std::thread([this] { drain(); });
    }
    ~SilentNameServer() {
        if (bound_) {
            ::shutdown(fd_, SHUT_RDWR);  // ends the blocked recv
            reader_.join();
        }
        if (fd_ >= 0) ::close(fd_);
    }
    bool bound() const { return bound_; }
    int queries() const { return queries_.load(); }

private:
    void drain() {
        char buf[512];
        while (::recv(fd_, buf, sizeof buf, 0) > 0) ++queries_;
    }
    int fd_ = -1;
    bool bound_ = false;
    std::atomic<int> queries_{0};
    std::thread reader_;
};

template <class F>
std::chrono::milliseconds timed(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

TEST(SilentResolverSandbox, TimeLimitsCoverNameResolution) {
    if (!testsupport::Sandbox::supported()) GTEST_SKIP() << "the sandbox needs root";
    testsupport::Sandbox sandbox;
    sandbox.setEnv(kInside, "1");
    auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto r =
        sandbox.run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=SilentResolverSandbox.DISABLED_Inside"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out << r.err;
}

// Runs only inside the sandbox, started by the test above: /etc is a throw-away layer there.
TEST(SilentResolverSandbox, DISABLED_Inside) {
    if (!std::getenv(kInside)) GTEST_SKIP() << "runs inside the sandbox only";
    std::filesystem::remove("/etc/resolv.conf");  // may be a link into the machine's /run
    // The resolver's own limit is far beyond every one in use, and beyond any lag of a loaded machine.
    std::ofstream("/etc/resolv.conf") << "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n";
    SilentNameServer dns;
    ASSERT_TRUE(dns.bound());
    const auto bg = platform::Context::background();

    // The limits in use, and a short one of each kind. Before they covered name resolution,
    // each of these took the resolver's 30 s (the check: two names, 60 s).
    auto dial = timed([&] { EXPECT_TRUE(service::dialTCP(bg, {"home.example", 443}, 500ms)); });
    EXPECT_LT(dial, 15s);

    platform::net::Client client({.timeout = 500ms});
    auto fetch = timed([&] { EXPECT_FALSE(client.send(bg, {.url = "http://echo.example/s"})); });
    EXPECT_LT(fetch, 15s);

    auto [ctx, cancel] = platform::withCancel(bg);
    std::thread stop([&] {
        std::this_thread::sleep_for(300ms);
        cancel();
    });
    auto cancelled = timed([&] { EXPECT_FALSE(client.send(ctx, {.url = "http://echo.example/s"})); });
    stop.join();
    EXPECT_LT(cancelled, 15s);

    // The home check: both names time out at 3 s each, the resolvers refuse at once.
    utils::setHomeTargets({{{"home-a.example", 443}, {"home-b.example", 443}}});
    utils::setDnsResolvers({{{"127.0.0.1", 1}, {"127.0.0.1", 2}}});
    service::NetworkOnlineStatus status;
    auto check = timed([&] { status = service::homeCheck(bg, ""); });
    EXPECT_EQ(status, service::netFailed);
    EXPECT_GE(check, 6s);
    EXPECT_LT(check, 20s);
    EXPECT_GT(dns.queries(), 0);  // the names really went to the silent server
}

}  // namespace
