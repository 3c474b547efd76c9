// The traffic operations through the sampler tasks: replies as the pages read
// them, and callers that never wait longer than their own context.
#include "service/statistics/statistics.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/json/writer.h"
#include "sampler_support.h"
#include "support/eventually.h"

namespace {

using namespace std::chrono_literals;
using platform::Context;
using platform::io::StringReader;

// The marshal result is dereferenced with no look at its error, so pass only values that are known
// to marshal.
std::string json(const auto& v) { return *platform::json::marshal(v); }

// One fixed table, or a dump that hangs until released.
class FixedConntrack : public service::ConntrackSource {
public:
    platform::Error open() override { return {}; }
    void close() override {}
    bool isOpen() const override { return true; }
    // Holds mu for the whole visit; only the wait gives it up, which is what lets release() get in
    // while a dump hangs. A cancelled wait does not become an error here: the flows are still
    // visited and the dump is counted.
    platform::Error dump(const Context& ctx, const service::FlowVisitor& visit) override {
        std::unique_lock lock(mu);
        if (hang) {
            // The wait's predicate looks at ctx.done(), but a condition variable checks its
            // predicate only when woken. Without this hook a cancelled context would go unnoticed
            // until release().
            auto hook = ctx.onCancel([this] { released.notify_all(); });
            released.wait(lock, [&] { return !hang || ctx.done(); });
        }
        for (const auto& f : flows) visit(f);
        ++dumps;
        return {};
    }
    // hang changes under mu because the waiting dump reads it under mu. The inner scope gives the
    // lock back before the notify, so the woken dump can take it at once.
    void release() {
        {
            std::lock_guard lock(mu);
            hang = false;
        }
        released.notify_all();
    }

    // The tests write this without taking mu, so change it only while no dump can be running.
    std::vector<service::ConntrackFlow> flows;
    bool hang = false;
    int dumps = 0;
    std::mutex mu;
    std::condition_variable released;
};

class StatisticsTest : public ::testing::Test {
protected:
    // The raw pointer is taken before the source moves into LanStats. From then on LanStats owns
    // it, and conntrack may be used only as long as lan lives.
    StatisticsTest() {
        auto s = std::make_unique<FixedConntrack>();
        conntrack = s.get();
        conntrack->flows = {{*service::HostAddr::parse("192.168.1.5"), *service::HostAddr::parse("1.1.1.1"), 1, 1}};
        lan = std::make_unique<service::LanStats>(service::systemSamplerClock(), debug.log(), std::move(s));
    }

    // Declared before lan: members are destroyed in reverse order, so the logger handed to
    // LanStats outlives it.
    servicetest::DebugLines debug;
    FixedConntrack* conntrack = nullptr;
    std::unique_ptr<service::LanStats> lan;
};

TEST_F(StatisticsTest, SpeedsForOneDevice) {
    struct Case {
        const char* body;
        const char* want;
    } cases[] = {
        {R"({})", "IP is required"},
        {R"({"ip":"10.9.9.9"})", R"({"result":{"items":[],"slots":12}})"},
        // Only the first value is read: what follows it is never looked at.
        {R"({"ip":"192.168.1.5"} trailing {)", R"({"result":{"items":[],"slots":12}})"},
        {R"({"ip":5})",
         "json: cannot unmarshal number into Go struct field SpeedsForOneDeviceRequest.ip of type string"},
        {"", "EOF"},
    };
    for (const auto& c : cases) {
        StringReader body(c.body);
        auto got = service::GetSpeedsForOneDevice(Context::background(), *lan, body);
        // One comparison serves both outcomes: the reply's JSON on success, the error's text on
        // failure.
        EXPECT_EQ(got ? json(*got) : got.error().message(), c.want) << c.body;
    }
}

TEST(StatisticsSpeeds, AllDevicesShowTheNewestRateWithText) {
    servicetest::ManualClock clock;
    servicetest::DebugLines debug;
    auto source = std::make_unique<FixedConntrack>();
    auto* table = source.get();
    service::LanSampler sampler(clock, debug.log(), std::move(source));
    table->flows = {{*service::HostAddr::parse("192.168.1.5"), *service::HostAddr::parse("1.1.1.1"), 0, 0}};
    // This pass reads the zero counters as the starting point; the tick 3 s later has something to
    // subtract from only because of it.
    sampler.wake(Context::background());
    table->flows[0].replyBytes = 4502;  // 1 500 bytes per second over 3 s
    clock.advance(3s);
    sampler.tick(Context::background());
    auto hosts = sampler.answer({.speedOnly = true});
    hosts.push_back({"10.0.0.9", {}});  // no sample yet: left out
    std::sort(hosts.begin(), hosts.end(), [](const auto& a, const auto& b) { return a.ip > b.ip; });
    EXPECT_EQ(json(service::deviceSpeedsReply(hosts)),
              R"({"result":[{"downloadSpeed":1500,"downloadSpeedStr":"1.5 KB/s","ip":"192.168.1.5",)"
              R"("uploadSpeedStr":"0 B/s"},{"downloadSpeedStr":"0 B/s","ip":"1.1.1.1","uploadSpeed":1500,)"
              R"("uploadSpeedStr":"1.5 KB/s"}]})");
}

// One flow yields two hosts, one for each end. The fetch lists both even though the reply above,
// which needs a rate, is still empty.
TEST_F(StatisticsTest, AllDevicesThroughTheTask) {
    auto first = service::GetSpeedsForAllDevice(Context::background(), *lan);
    ASSERT_TRUE(first);
    EXPECT_EQ(json(*first), R"({"result":[]})");  // only opened: no rate yet
    auto hosts = lan->fetch(Context::background(), {.speedOnly = true});
    ASSERT_TRUE(hosts);
    EXPECT_EQ(hosts->size(), 2u);
}

TEST_F(StatisticsTest, CallerWaitIsBoundedByItsContext) {
    conntrack->hang = true;
    auto [ctx, cancel] = platform::withTimeout(Context::background(), 100ms);
    auto started = platform::SteadyClock::now();
    auto got = lan->fetch(ctx, {});
    EXPECT_FALSE(got);
    EXPECT_TRUE(got.error().is(platform::deadlineExceeded()));
    // release() comes later on this same thread, so the fetch has to end through its own deadline.
    // The bound is far looser than 100 ms to leave room for a slow machine.
    EXPECT_LT(platform::SteadyClock::now() - started, testsupport::kEventually / 2);
    // A second caller finds the slot taken by nobody and waits its own time too.
    auto [ctx2, cancel2] = platform::withTimeout(Context::background(), 50ms);
    EXPECT_FALSE(lan->fetch(ctx2, {}));
    conntrack->release();
    auto later = lan->fetch(Context::background(), {});
    ASSERT_TRUE(later);
    EXPECT_EQ(later->size(), 2u);
}

// A rate needs two readings, and the first request makes only the opening one. The reply still
// carries an empty items array and the slot count.
TEST(StatisticsWan, FirstRequestAnswersNoItems) {
    class OneReading : public service::WanSource {
    public:
        platform::Result<service::WanCounters> read(const Context&) override {
            return service::WanCounters{"eth0", 1, 1};
        }
    };
    servicetest::DebugLines debug;
    service::WanStats wan(service::systemSamplerClock(), debug.log(), std::make_unique<OneReading>());
    auto got = service::NetworkStatistic(Context::background(), wan);
    ASSERT_TRUE(got);
    EXPECT_EQ(json(*got), R"({"result":{"items":[],"slots":12}})");
}

}  // namespace
