// The WAN sampler's rules, driven step by step with a hand-moved clock.
#include "service/statistics/wan_stats.h"

#include <gtest/gtest.h>

#include <deque>

#include "sampler_support.h"
#include "support/fake_executor.h"

namespace {

using namespace std::chrono_literals;
using platform::Context;
using service::WanCounters;

// Hands out scripted readings, one per pass.
class ScriptedWan : public service::WanSource {
public:
    // Keeps a reference to the test's deque, not a copy: a test can refill the script after the
    // sampler has taken the source, and the deque must outlive that source.
    explicit ScriptedWan(std::deque<platform::Result<WanCounters>>& script) : script_(script) {}
    // An exhausted script fails instead of repeating the last reading, so a pass the test did not
    // plan for cannot pass as a quiet line. Failed reads count in reads too.
    platform::Result<WanCounters> read(const Context&) override {
        ++reads;
        if (script_.empty()) return platform::fail("no reading scripted");
        auto r = script_.front();
        script_.pop_front();
        return r;
    }
    int reads = 0;

private:
    std::deque<platform::Result<WanCounters>>& script_;
};

class WanSamplerTest : public ::testing::Test {
protected:
    // The sampler owns the source; the raw pointer stays behind for counting reads. A test that
    // replaces sampler destroys that source and must not touch the pointer afterwards.
    WanSamplerTest() {
        auto s = std::make_unique<ScriptedWan>(script);
        source = s.get();
        sampler = std::make_unique<service::WanSampler>(clock, debug.log(), std::move(s));
    }
    // Stands for one caller: wake first, then the answer, with no time passing in between. An
    // answer() alone, as the tests use it, only looks at the samples.
    std::vector<service::NetworkStatisticsItem> request() {
        sampler->wake(Context::background());
        return sampler->answer({});
    }
    // The clock moves before the tick, so the pass is stamped with the later time and d is the
    // length of the sample it closes.
    void tickAfter(std::chrono::microseconds d) {
        clock.advance(d);
        sampler->tick(Context::background());
    }

    // Declared before sampler, like the clock and the log, because the sampler and its source
    // refer to them until they are destroyed.
    std::deque<platform::Result<WanCounters>> script;
    servicetest::ManualClock clock;
    servicetest::DebugLines debug;
    ScriptedWan* source = nullptr;
    std::unique_ptr<service::WanSampler> sampler;
};

TEST_F(WanSamplerTest, FirstRequestOpensThenTheRateExample) {
    tickAfter(5s);  // the first tick finds nobody asking
    EXPECT_FALSE(sampler->running());
    EXPECT_FALSE(sampler->nextTick());
    EXPECT_EQ(source->reads, 0);

    // Refilling works here because the source reads this very deque. The first reading opens a
    // sample and the second closes it.
    script = {WanCounters{"eth0", 1000, 500}, WanCounters{"eth0", 101000, 500}};
    EXPECT_TRUE(request().empty());
    // The next tick is due on the steady clock, 5 s after the opening pass; a change of wall time
    // has no part in it.
    EXPECT_EQ(sampler->nextTick(), clock.now().mono + 5s);
    tickAfter(4999500us);  // 100 000 bytes over 4 999.5 ms: 100000 * 1000 / (4999 + 1)
    auto items = sampler->answer({});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].rxAvg, 20000);
    EXPECT_EQ(items[0].txAvg, 0);
    EXPECT_EQ(items[0].device, "eth0");
    auto api = service::toApiItem(items[0]);
    // The sample opened at 5 s, since the idle tick at the top had already moved the clock by that
    // much.
    EXPECT_EQ(api.StartTime, servicetest::ManualClock::kStartUnix + 5);
    EXPECT_EQ(api.EndTime, servicetest::ManualClock::kStartUnix + 9);  // 9.9995 s, truncated
}

// The third reading lies 3000 rx bytes above the second and 3 s after it, so the rate is 3000 *
// 1000 / 3001 = 999. A sample still open from the first reading would span 8 s and give another
// number, or mix two devices.
TEST_F(WanSamplerTest, DeviceChangeOrFallingCountersRestartTheOpenSample) {
    struct Case {
        const char* name;
        WanCounters next;
    } cases[] = {
        {"device changed", {"pppoe-wan", 5000, 5000}},
        {"rx fell", {"eth0", 10, 5000}},
        {"tx fell", {"eth0", 5000, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.clear();
        // A new sampler for each case, since the old one still holds samples and an open reading.
        // The clock simply runs on, as only differences count.
        sampler = std::make_unique<service::WanSampler>(clock, debug.log(), std::make_unique<ScriptedWan>(script));
        script = {WanCounters{"eth0", 1000, 1000}, c.next, WanCounters{c.next.device, c.next.rx + 3000, c.next.tx}};
        request();
        tickAfter(5s);
        EXPECT_TRUE(sampler->answer({}).empty());  // restarted: no sample for that pass
        tickAfter(3s);
        auto items = sampler->answer({});
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].device, c.next.device);
        EXPECT_EQ(items[0].rxAvg, 3000 * 1000 / 3001);
    }
}

// The readings are running sums, 0, 1000, 3000, 6000 and so on, so pass i adds i * 1000 bytes. One
// opening pass and 13 ticks close 13 samples, one more than is kept. The front is then pass 2 with
// 2000000 / 1001 = 1998, the back pass 13 with 12987.
TEST_F(WanSamplerTest, KeepsTheNewestTwelve) {
    for (int i = 0; i <= 13; ++i) script.push_back(WanCounters{"eth0", i * 1000 * (i + 1) / 2, 0});
    request();
    for (int i = 1; i <= 13; ++i) tickAfter(1s);
    auto items = sampler->answer({});
    ASSERT_EQ(items.size(), 12u);
    // Pass i moved i * 1000 bytes in one second; the first closed sample went.
    EXPECT_EQ(items.front().rxAvg, 2 * 1000 * 1000 / 1001);
    EXPECT_EQ(items.back().rxAvg, 13 * 1000 * 1000 / 1001);
}

// Seen from the request, the ticks fall at 5 s, 50 s and 51 s. The first two read, the last finds
// the quiet time over and stops without reading, which makes three reads with the opening one.
TEST_F(WanSamplerTest, FallsIdleAfterQuietAndWakesWithAPass) {
    script = {WanCounters{"eth0", 0, 0}, WanCounters{"eth0", 5000, 0}, WanCounters{"eth0", 5000, 0},
              WanCounters{"eth0", 65000, 0}};
    request();
    tickAfter(5s);
    ASSERT_EQ(sampler->answer({}).size(), 1u);
    tickAfter(45s);  // 50 s after the request: still sampling
    EXPECT_TRUE(sampler->running());
    tickAfter(1s);
    EXPECT_FALSE(sampler->running());
    EXPECT_FALSE(sampler->nextTick());
    EXPECT_EQ(source->reads, 3);
    clock.advance(60s);
    auto items = request();  // a pass at once, its sample spanning the idle spell
    EXPECT_EQ(source->reads, 4);
    EXPECT_TRUE(sampler->running());
    ASSERT_EQ(items.size(), 3u);
    // The sample left open at 50 s closes at 111 s: 61 s and 60000 bytes, so 60000000 / 61001 =
    // 983. Going idle neither drops the open reading nor the two samples closed before.
    EXPECT_EQ(items.back().rxAvg, 60000 * 1000 / 61001);
}

// The log text tells which path failed: the first reading fails inside the request, the last
// inside a tick. Between them the tick at 5 s uses up the good reading, which only opens a sample
// and logs nothing, hence two lines and no items.
TEST_F(WanSamplerTest, FailedPassKeepsTheSamplesAndIsLogged) {
    script = {platform::Result<WanCounters>(platform::fail("exit status 4")), WanCounters{"eth0", 0, 0}};
    EXPECT_TRUE(request().empty());
    tickAfter(5s);
    script = {platform::Result<WanCounters>(platform::fail("exit status 7"))};
    tickAfter(5s);
    EXPECT_TRUE(sampler->answer({}).empty());
    auto lines = debug.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "fetchItems in fetchStatCh err= exit status 4");
    EXPECT_EQ(lines[1], "fetchItems in timer err= exit status 7");
}

// The lan entry has no route and is passed over. The wan entry has the default route but an empty
// device, so l3_device supplies the name. The status answer is scripted for pppoe-wan alone, which
// ties the counters to the right choice.
TEST(UbusWanSource, ReadsTheDefaultRouteDevice) {
    const std::string dump = R"({"interface":[{"interface":"lan","device":"br-lan","route":[],"ipv4-address":[]},)"
                             R"({"interface":"wan","device":"","l3_device":"pppoe-wan","ipv4-address":)"
                             R"([{"address":"1.2.3.4","mask":32}],"route":[{"target":"0.0.0.0","mask":0}]}]})";
    testsupport::FakeExecutor exec;
    exec.onArgs({"ubus", "-S", "call", "network.interface", "dump"}, {.out = dump});
    exec.onArgs({"ubus", "-S", "call", "network.device", "status", R"({"name":"pppoe-wan"})"},
                {.out = R"({"statistics":{"rx_bytes":123,"tx_bytes":45}})"});
    service::UbusWanSource source;
    auto got = source.read(Context::background());
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->device, "pppoe-wan");
    EXPECT_EQ(got->rx, 123);
    EXPECT_EQ(got->tx, 45);
}

// A null status means no status command is scripted, because the pass has to fail before it asks.
// An IPv6 default route also selects an interface, here one without a name. A missing counter is
// an error and not zero, and a number sent as text is refused.
TEST(UbusWanSource, Failures) {
    struct Case {
        const char* dump;
        const char* status;
        const char* error;
    } cases[] = {
        {R"({"interface":[{"device":"","route":[{"target":"::","mask":0}],"ipv6-address":[{"address":"2001::1"}]}]})",
         nullptr, "no device name"},
        {R"({"interface":[]})", R"({"statistics":{"rx_bytes":1}})", "no byte counters"},
        {R"({"interface":[]})", R"({"statistics":{"rx_bytes":1,"tx_bytes":"2"}})",
         "json: cannot unmarshal string into Go struct field deviceStatistics.statistics.tx_bytes of type int64"},
    };
    for (const auto& c : cases) {
        testsupport::FakeExecutor exec;
        exec.onArgs({"ubus", "-S", "call", "network.interface", "dump"}, {.out = c.dump});
        // No default route: the device is eth0.
        if (c.status)
            exec.onArgs({"ubus", "-S", "call", "network.device", "status", R"({"name":"eth0"})"}, {.out = c.status});
        service::UbusWanSource source;
        auto got = source.read(Context::background());
        ASSERT_FALSE(got) << c.dump;
        EXPECT_EQ(got.error().message(), c.error);
    }
}

}  // namespace
