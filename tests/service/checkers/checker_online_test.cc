/*
 * Tests three layers of the online check: the caching NetworkOnlineChecker, the choice of the feed
 * URL, and homeCheck itself. The checker gets a clock and a check that the test controls, so cache
 * ages are exact and a check lasts until the test ends it. The feed URL is read from a fixture
 * tree, and homeCheck dials real loopback ports while curl is faked.
 */
#include "service/checkers/checker_online.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

#include "service/checkers/checker_feed.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"
#include "support/loopback_server.h"
#include "utils/settings.h"

namespace {

using service::NetworkOnlineStatus;
using testsupport::FakeExecutor;
using testsupport::FixtureTree;
using testsupport::Reply;
using namespace std::chrono_literals;

// A check that runs until the test ends it with a result. The result may come before the
// check has begun: it waits for it.
class HeldCheck {
public:
    // Notes the feed, then blocks until finish() has left a result. Taking the result out empties
    // the slot, so the next check blocks again instead of reusing it.
    NetworkOnlineStatus operator()(const platform::Context&, const std::string& feedUrl) {
        std::unique_lock lock(mu_);
        feeds_.push_back(feedUrl);
        cv_.wait(lock, [&] { return result_.has_value(); });
        return *std::exchange(result_, std::nullopt);
    }
    // Ends the running (or next) check with `result`.
    void finish(NetworkOnlineStatus result) {
        std::lock_guard lock(mu_);
        result_ = result;
        cv_.notify_all();
    }
    // Returns a copy made under the lock, because a check on another thread may be adding to the
    // list.
    std::vector<std::string> feeds() {
        std::lock_guard lock(mu_);
        return feeds_;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::optional<NetworkOnlineStatus> result_;
    std::vector<std::string> feeds_;
};

// The second is atomic so that the checker may read the clock on its own thread while the test
// moves it.
struct ManualClock {
    std::atomic<int> second{0};
    platform::SteadyClock::time_point operator()() const {
        return platform::SteadyClock::time_point{} + std::chrono::seconds(second.load());
    }
};

// A result stands from the moment its check ended.
TEST(NetworkOnlineChecker, CacheWindowsAndOneCheckAtATime) {
    using enum service::NetworkOnlineStatus;
    struct Step {
        const char* what;
        std::optional<NetworkOnlineStatus> finish;  // the running check ends with this at `at`, before the request
        int at;                                     // seconds on the clock
        const char* gateway;
        NetworkOnlineStatus want;
        int checks;  // checks started so far
    };
    // Ages count from the end of a check. The success that ended at 2 is 89 s old at 91 and still
    // fresh; at 92 it is 90 s old, so a check starts, but the success is still reported. The
    // failure that ended at 94 holds until 98, and at 99 it is replaced by netDetecting. Going to
    // the second gateway and back at 101 starts another check, so the result for the first gateway
    // was not kept beside the new one.
    const Step steps[] = {
        {"first request starts a check", {}, 0, "192.0.2.1", netDetecting, 1},
        {"a request during the check starts none", {}, 1, "192.0.2.1", netDetecting, 1},
        {"success is fresh", netSuccess, 2, "192.0.2.1", netSuccess, 1},
        {"success holds for 89 s", {}, 91, "192.0.2.1", netSuccess, 1},
        {"at 90 s a check starts and success stands", {}, 92, "192.0.2.1", netSuccess, 2},
        {"success stands during that check", {}, 93, "192.0.2.1", netSuccess, 2},
        {"failure is fresh", netFailed, 94, "192.0.2.1", netFailed, 2},
        {"failure holds for 4 s", {}, 98, "192.0.2.1", netFailed, 2},
        {"at 5 s failure gives way to a new check", {}, 99, "192.0.2.1", netDetecting, 3},
        {"a changed gateway checks at once, success stands", netSuccess, 100, "192.0.2.254", netSuccess, 4},
        {"the new key is cached", netFailed, 101, "192.0.2.254", netFailed, 4},
        {"back to the old gateway: a new check, failure gives way", {}, 101, "192.0.2.1", netDetecting, 5},
        {"the DNS-only result is cached", dnsFailed, 102, "192.0.2.1", dnsFailed, 5},
    };
    FixtureTree tree;  // no feed list
    ManualClock clock;
    HeldCheck check;
    // HeldCheck holds a mutex and cannot be copied; the reference lets the test and the checker
    // share one object.
    service::NetworkOnlineChecker checker([&] { return clock(); }, std::ref(check));
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // The clock moves before the check is released, so the result is stamped with this step's
        // time. Waiting for the check then makes sure that the request below sees its result.
        clock.second = s.at;
        if (s.finish) {
            check.finish(*s.finish);
            checker.waitForCheck();
        }
        EXPECT_EQ(checker.GetStatus("192.0.2.10", s.gateway, {"192.0.2.53"}), s.want);
        EXPECT_EQ(checker.checksStarted(), s.checks);
    }
    // All five checks have ended by now. This result could only release an unexpected sixth one,
    // which would otherwise stay blocked, and the count shows that there was none.
    check.finish(netSuccess);
    checker.waitForCheck();
    EXPECT_EQ(checker.checksStarted(), 5);
}

TEST(NetworkOnlineChecker, FeedIsPartOfTheKey) {
    FixtureTree tree;
    tree.write("/etc/opkg/distfeeds.conf", "src/gz core_base https://a.example/base\n");
    ManualClock clock;
    HeldCheck check;
    service::NetworkOnlineChecker checker([&] { return clock(); }, std::ref(check));
    checker.GetStatus("192.0.2.10", "192.0.2.1", {});
    check.finish(service::netSuccess);
    checker.waitForCheck();
    // The addresses and the clock stay as they were, so only the new feed can start the second
    // check. The earlier success is reported while that check runs.
    tree.write("/etc/opkg/distfeeds.conf", "src/gz core_base https://b.example/base/\n");
    EXPECT_EQ(checker.GetStatus("192.0.2.10", "192.0.2.1", {}), service::netSuccess);
    EXPECT_EQ(checker.checksStarted(), 2);
    check.finish(service::netSuccess);
    checker.waitForCheck();
    EXPECT_EQ(check.feeds(),
              (std::vector<std::string>{"https://a.example/base/Packages.sig", "https://b.example/base/Packages.sig"}));
}

// The URL comes from the first http or https feed with a _base name, with Packages.sig added after
// exactly one slash. In the first case the _core line is passed over and the closing slash of
// rel/base/ is not doubled.
TEST(DistFeedUrl, Table) {
    struct Case {
        const char* name;
        const char* feeds;  // nullptr: no feed list
        std::string want;   // or "error: ..."
    };
    const Case cases[] = {
        {"trailing slash dropped", "src/gz x_core https://m.example/core\nsrc/gz x_base https://m.example/rel/base/\n",
         "https://m.example/rel/base/Packages.sig"},
        {"without a slash", "src/gz x_base\thttp://m.example/base\n", "http://m.example/base/Packages.sig"},
        {"the first base feed", "src/gz a_base https://a.example/b\nsrc/gz b_base https://b.example/b\n",
         "https://a.example/b/Packages.sig"},
        {"a base feed before an empty line",
         "src/gz x_base https://m.example/base\n\nsrc/gz x_luci https://m.example/l\n",
         "https://m.example/base/Packages.sig"},
        {"no base feed", "src/gz x_core https://m.example/core\n", "error: feed not found"},
        {"only http and https", "src/gz x_base ftp://m.example/base\n", "error: feed not found"},
        {"no feed list", nullptr, "error: open /etc/opkg/distfeeds.conf: no such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case keeps the previous feed list from showing through; the nullptr
        // case needs the file to be absent.
        FixtureTree tree;
        if (c.feeds) tree.write("/etc/opkg/distfeeds.conf", c.feeds);
        auto got = service::getDistFeedUrlForCheck();
        EXPECT_EQ(got ? *got : "error: " + got.error().message(), c.want);
    }
}

// A loopback port that accepts connections, or (`open` false) one that refuses them.
class Port {
public:
    explicit Port(bool open) : server_(std::in_place, [](const testnet::SeenRequest&) { return std::string(); }) {
        port_ = static_cast<uint16_t>(server_->port());
        // Starting a server and closing it again gives a port number on which nothing listens, so
        // a connection is refused at once rather than timing out.
        if (!open) server_.reset();
    }
    uint16_t port() const { return port_; }

private:
    std::optional<testnet::LoopbackServer> server_;
    uint16_t port_ = 0;
};

// Restores both pairs of endpoints at the end of the test, since the ports set in the loop close
// with each case.
struct HomeSettingsGuard {
    std::array<utils::Endpoint, 2> home = utils::homeTargets(), resolvers = utils::dnsResolvers();
    ~HomeSettingsGuard() {
        utils::setHomeTargets(home);
        utils::setDnsResolvers(resolvers);
    }
};

// One reachable home target is enough to go on to the feed, and an empty feed skips curl. If
// neither target answers, curl does not run and the resolvers decide: one that accepts gives
// dnsFailed, none gives netFailed.
TEST(HomeCheck, Table) {
    const std::string kFeed = "https://m.example/it's/Packages.sig";
    // The URL holds a single quote on purpose: inside a quoted shell word it must be written as
    // '\'', which closes the quotes, adds an escaped quote and opens them again.
    const std::string kCurl =
        R"(curl --fail --show-error --max-time 5 -o /dev/null -s -L 'https://m.example/it'\''s/Packages.sig')";
    struct Case {
        const char* name;
        bool home1, home2, resolver1, resolver2;  // which ports accept
        std::string feed;
        // Exit status of the faked curl; 22 is what curl returns with --fail on an HTTP error.
        int curlStatus;
        NetworkOnlineStatus want;
        bool curlRuns;
    };
    const Case cases[] = {
        {"home target, no feed", true, false, false, false, "", 0, service::netSuccess, false},
        {"second home target, feed fetched", false, true, false, false, kFeed, 0, service::netSuccess, true},
        {"feed fails", true, true, false, false, kFeed, 22, service::softSourceFailed, true},
        {"only the first resolver", false, false, true, false, kFeed, 0, service::dnsFailed, false},
        {"only the second resolver", false, false, false, true, kFeed, 0, service::dnsFailed, false},
        {"nothing", false, false, false, false, kFeed, 0, service::netFailed, false},
    };
    HomeSettingsGuard restore;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These must live until homeCheck returns, because an open port accepts only as long as
        // its Port exists.
        Port home1(c.home1), home2(c.home2), res1(c.resolver1), res2(c.resolver2);
        utils::setHomeTargets({{{"localhost", home1.port()}, {"localhost", home2.port()}}});
        utils::setDnsResolvers({{{"127.0.0.1", res1.port()}, {"127.0.0.1", res2.port()}}});
        FakeExecutor fake;
        fake.onScript(kCurl, Reply{.status = c.curlStatus});
        EXPECT_EQ(service::homeCheck(platform::Context::background(), c.feed), c.want);
        // The fake knows the curl script in every case, so the list of scripts run is what shows
        // whether the feed was tried.
        EXPECT_EQ(fake.scripts(), c.curlRuns ? std::vector<std::string>{kCurl} : std::vector<std::string>{});
    }
}

}  // namespace
