// The LAN sampler's rules over scripted connection-tracking dumps.
#include "service/statistics/lan_stats.h"

#include <gtest/gtest.h>

#include <deque>

#include "sampler_support.h"

namespace {

using namespace std::chrono_literals;
using platform::Context;
using service::ConntrackFlow;
using service::HostAddr;

// Feeds LanSampler scripted flow tables under a clock moved by hand. The first request wakes the
// sampler, whose first pass only sets the starting sums; each tickAfter() moves the clock and
// makes another pass, which stores a rate from the growth since the last one. So a script of four
// tables yields three samples. The sampler owns the ScriptedConntrack, while the fixture keeps a
// plain pointer to it for loading tables and reading its counts.
HostAddr addr(const char* text) { return *HostAddr::parse(text); }

// Byte counts are seen from the source: orig is what src sent and reply what it received, so for
// dst the two swap roles.
ConntrackFlow flow(const char* src, const char* dst, uint64_t orig, uint64_t reply) {
    return {addr(src), addr(dst), orig, reply};
}

// Each pass dumps the next scripted table; opens and closes are counted.
class ScriptedConntrack : public service::ConntrackSource {
public:
    platform::Error open() override {
        if (failOpen) return platform::Error("socket: operation not permitted");
        // Counts only a change from closed to open. A failed open returns earlier, leaving the
        // source closed and the count as it was.
        if (!open_) ++opens;
        open_ = true;
        return {};
    }
    void close() override {
        if (open_) ++closes;
        open_ = false;
    }
    bool isOpen() const override { return open_; }
    platform::Error dump(const Context&, const service::FlowVisitor& visit) override {
        // Copied before it is taken off the queue. An exhausted script acts as a table without
        // flows, not as an error.
        std::vector<ConntrackFlow> table = tables.empty() ? std::vector<ConntrackFlow>{} : tables.front();
        if (!tables.empty()) tables.pop_front();
        for (const auto& f : table) visit(f);
        return {};
    }

    std::deque<std::vector<ConntrackFlow>> tables;
    bool failOpen = false;
    int opens = 0;
    int closes = 0;

private:
    bool open_ = false;
};

class LanSamplerTest : public ::testing::Test {
protected:
    LanSamplerTest() {
        auto s = std::make_unique<ScriptedConntrack>();
        // Taken before the move, which leaves s empty.
        source = s.get();
        sampler = std::make_unique<service::LanSampler>(clock, debug.log(), std::move(s));
    }
    std::vector<service::LanHostRet> request(service::fetchHostStatsReq req) {
        sampler->wake(Context::background());
        return sampler->answer(req);
    }
    void tickAfter(std::chrono::microseconds d) {
        clock.advance(d);
        sampler->tick(Context::background());
    }
    // rx/tx of each stored sample of one host.
    std::vector<std::pair<int64_t, int64_t>> rates(const char* host) {
        std::vector<std::pair<int64_t, int64_t>> out;
        auto got = sampler->answer({.hostIP = host});
        if (!got.empty())
            for (const auto& item : got[0].items) out.emplace_back(item.rxAvg, item.txAvg);
        return out;
    }

    // The sampler is built from the clock and the log, so both are declared before it and
    // destroyed after it.
    servicetest::ManualClock clock;
    servicetest::DebugLines debug;
    ScriptedConntrack* source = nullptr;
    std::unique_ptr<service::LanSampler> sampler;
};

using Rates = std::vector<std::pair<int64_t, int64_t>>;

TEST_F(LanSamplerTest, SumsBothDirectionsPerAddress) {
    source->tables = {
        {flow("192.168.1.10", "1.1.1.1", 100, 1000), flow("192.168.1.10", "8.8.8.8", 0, 0),
         flow("fe80::1", "2001:db8::1", 10, 20)},
        {flow("192.168.1.10", "1.1.1.1", 3100, 31000), flow("192.168.1.10", "8.8.8.8", 0, 3000),
         flow("fe80::1", "2001:db8::1", 10, 20),
         // not hosts: skipped
         flow("0.0.0.0", "255.255.255.255", 9, 9), flow("192.168.1.10", "239.1.1.1", 999, 0),
         flow("::", "ff02::1", 9, 9)},
    };
    request({});
    tickAfter(3s);
    // Received bytes over both flows grow from 1000 to 34000, so 33000 * 1000 / 3001 gives 10996.
    // Had the multicast flow been counted, its 999 bytes would show up in the sent rate.
    EXPECT_EQ(rates("192.168.1.10"), (Rates{{33000 * 1000 / 3001, 3000 * 1000 / 3001}}));
    EXPECT_EQ(rates("1.1.1.1"), (Rates{{3000 * 1000 / 3001, 30000 * 1000 / 3001}}));
    EXPECT_EQ(rates("8.8.8.8"), (Rates{{0, 3000 * 1000 / 3001}}));
    EXPECT_EQ(rates("2001:db8::1"), (Rates{{0, 0}}));
    // Two IPv4 peers, the LAN host and the two IPv6 ends; none of the addresses in the skipped
    // flows adds a host.
    EXPECT_EQ(sampler->hostCount(), 5u);
}

TEST_F(LanSamplerTest, FallingSumCopiesTheNewestRateThenZero) {
    source->tables = {
        {flow("10.0.0.2", "1.1.1.1", 0, 0)},
        {flow("10.0.0.2", "1.1.1.1", 3000, 6000)},
        {},  // its flows ended
        {},
    };
    request({});
    // The third pass sees the sums drop to zero, and the newest rate is stored again instead of a
    // negative one. The fourth compares zero with zero and stores 0.
    for (int i = 0; i < 3; ++i) tickAfter(3s);
    const int64_t tx = 3000 * 1000 / 3001, rx = 6000 * 1000 / 3001;
    EXPECT_EQ(rates("10.0.0.2"), (Rates{{rx, tx}, {rx, tx}, {0, 0}}));
}

TEST_F(LanSamplerTest, AnswersOneHostAllHostsOrNewestOnly) {
    source->tables = {{flow("10.0.0.2", "10.0.0.3", 0, 0)},
                      {flow("10.0.0.2", "10.0.0.3", 3001, 0)},
                      {flow("10.0.0.2", "10.0.0.3", 6002, 0)}};
    request({});
    tickAfter(3s);
    tickAfter(3s);
    auto all = sampler->answer({.speedOnly = true});
    ASSERT_EQ(all.size(), 2u);
    // Two samples are stored by now, but speedOnly returns just the newest for each host.
    for (const auto& host : all) EXPECT_EQ(host.items.size(), 1u) << host.ip;
    auto one = sampler->answer({.hostIP = "10.0.0.2"});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].ip, "10.0.0.2");
    EXPECT_EQ(one[0].items.size(), 2u);
    // The form with a leading zero must not be taken for 10.0.0.2.
    for (const char* unknown : {"10.0.0.9", "010.0.0.2", "not an address"})
        EXPECT_TRUE(sampler->answer({.hostIP = unknown}).empty()) << unknown;
}

TEST_F(LanSamplerTest, IdleClosesTheConnectionAndARequestReopensIt) {
    request({});
    EXPECT_EQ(source->opens, 1);
    for (int i = 0; i < 10; ++i) tickAfter(3s);  // 30 s: still running
    EXPECT_TRUE(source->isOpen());
    // The limit is inclusive: at exactly 30 s after the request the sampler still runs, and the
    // tick at 31 s stops it and closes the source.
    tickAfter(1s);
    EXPECT_FALSE(sampler->running());
    EXPECT_EQ(source->closes, 1);
    request({});
    EXPECT_EQ(source->opens, 2);
    EXPECT_TRUE(source->isOpen());
}

TEST_F(LanSamplerTest, FailedDialIsLoggedAndStillAnswered) {
    source->failOpen = true;
    EXPECT_TRUE(request({}).empty());
    auto lines = debug.lines();
    // The one failure is logged twice, by the dial and by the fetch that needed it, and the
    // request still returns, with an empty answer.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "dial to conntrack failed, err= socket: operation not permitted");
    EXPECT_EQ(lines[1], "fetchItems in fetchStatCh err= socket: operation not permitted");
}

TEST_F(LanSamplerTest, ForgetsHostsWithoutFlowsForAWindow) {
    source->tables = {{flow("10.0.0.2", "203.0.113.7", 1, 1)}};
    request({});
    for (uint64_t i = 0; i < service::LanSampler::kForgetAfterPasses; ++i) {
        source->tables = {{flow("10.0.0.2", "10.0.0.1", 1, 1)}};
        tickAfter(1s);
        // Without a new request the idle limit could stop the sampler before enough passes were
        // made.
        sampler->wake(Context::background());  // keep it running
    }
    // After exactly kForgetAfterPasses passes without a flow the host is still held; the next pass
    // drops it.
    EXPECT_EQ(sampler->hostCount(), 3u);
    source->tables = {{flow("10.0.0.2", "10.0.0.1", 1, 1)}};
    tickAfter(1s);
    EXPECT_EQ(sampler->hostCount(), 2u);
    EXPECT_TRUE(sampler->answer({.hostIP = "203.0.113.7"}).empty());
}

}  // namespace
