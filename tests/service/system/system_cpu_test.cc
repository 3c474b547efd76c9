/*
 * Checks how CPU load is read, computed and merged into the system status reply. A FixtureTree
 * supplies the text of /proc/stat; the reading tests turn it into busy and total counts, and the
 * percentage tests work on such counts directly. The last two tests run the sampling itself, which
 * reads the counters and then waits, so one of them cuts the wait short with a context and the
 * other sits through it.
 */
#include "service/system/system_cpu.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/json/json.h"
#include "service/core/service_backend.h"
#include "service/system/system_status.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"

namespace {

using namespace std::chrono_literals;
using platform::Context;
using service::CpuTimes;

// Two CPUs: a summary line that must not count, guest columns that must not count twice.
const char* kStat =
    "cpu  300 0 100 1500 100 0 0 0 0 0\n"
    "cpu0 100 0 50 800 40 5 5 0 70 0\n"
    "cpu1 200 0 50 700 60 0 0 0\n"
    "intr 12345 0 0\n"
    "ctxt 999\n";

TEST(ReadPerCpuTimes, SkipsTheSummaryAndCountsGuestTimeOnce) {
    testsupport::FixtureTree fx;
    fx.write("/proc/stat", kStat);
    auto cpus = service::readPerCpuTimes();
    ASSERT_TRUE(cpus.has_value()) << cpus.error().message();
    ASSERT_EQ(cpus->size(), 2u);
    // The total adds the first eight columns: 100+0+50+800+40+5+5+0 is 1000. The 70 in the ninth
    // stays out because the first column already holds guest time. Busy is the total less the idle
    // and iowait columns, 1000-800-40.
    EXPECT_EQ((*cpus)[0].total, 1000);
    EXPECT_EQ((*cpus)[0].busy, 160);
    EXPECT_EQ((*cpus)[1].total, 1010);
    EXPECT_EQ((*cpus)[1].busy, 250);
}

TEST(ReadPerCpuTimes, Failures) {
    testsupport::FixtureTree fx;
    EXPECT_EQ(service::readPerCpuTimes().error().message(), "open /proc/stat: No such file or directory");
    fx.write("/proc/stat", "cpu0 1 2\n");
    EXPECT_EQ(service::readPerCpuTimes().error().message(), "/proc/stat: malformed line for cpu0");
    // Four good numbers do not save the line: the x in the fifth column makes it malformed.
    fx.write("/proc/stat", "cpu0 1 2 3 4 x 6\n");
    EXPECT_EQ(service::readPerCpuTimes().error().message(), "/proc/stat: malformed line for cpu0");
    fx.write("/proc/stat", "cpu 1 2 3 4\nintr 1\n");
    EXPECT_EQ(service::readPerCpuTimes().value().size(), 0u) << "a kernel listing no CPU is no error";
}

TEST(BusyPercent, Cases) {
    struct Case {
        const char* name;
        // Busy comes first, then total: {100, 1000} to {150, 1200} is 50 of 200, or 25 %. In the
        // last case 300 of 100 would give 300 % without the cap.
        CpuTimes before, after;
        double percent;
    };
    const Case cases[] = {
        {"a quarter busy", {100, 1000}, {150, 1200}, 25},
        {"idle throughout", {100, 1000}, {100, 1100}, 0},
        {"counters that went back", {100, 1000}, {90, 900}, 0},
        {"busy grew but total did not", {100, 1000}, {110, 1000}, 100},
        {"never above 100", {100, 1000}, {400, 1100}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(service::busyPercent(c.before, c.after), c.percent);
    }
}

TEST(MeanBusyPercent, TruncatesAndHandlesNoCpu) {
    // 25 % and 50 %: 37.5 truncates to 37.
    EXPECT_EQ(service::meanBusyPercent({{100, 1000}, {0, 0}}, {{150, 1200}, {50, 100}}).value(), 37);
    EXPECT_EQ(service::meanBusyPercent({}, {}).value(), 0);
    // Lists of different lengths cannot be paired CPU by CPU, so this is an error and not a mean.
    EXPECT_EQ(service::meanBusyPercent({{0, 0}}, {}).error().message(), "CPU count changed from 1 to 0");
}

TEST(SystemCpuStatus, EndsWithTheCallersContext) {
    testsupport::FixtureTree fx;
    fx.write("/proc/stat", kStat);
    // The 20 ms must stay shorter than kCpuSamplePeriod, or the call could finish its sample and
    // return a value. The file is valid so that the call gets as far as the wait.
    auto [ctx, cancel] = platform::withTimeout(Context::background(), 20ms);
    auto started = std::chrono::steady_clock::now();
    auto r = service::SystemCpuStatus(ctx);
    cancel();
    EXPECT_LT(std::chrono::steady_clock::now() - started, service::kCpuSamplePeriod);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().is(platform::deadlineExceeded()));
}

struct FixedTemperature : service::thermalZoneGetter {
    explicit FixedTemperature(platform::Result<int64_t> v) : value(std::move(v)) {}
    platform::Result<int64_t> getCpuTemperature(const Context&) const override { return value; }
    platform::Result<int64_t> value;
};

// One full measurement: an unchanged /proc/stat reads as idle.
TEST(GetSystemStatus, CombinesCpuMemoryTimeAndTemperature) {
    testsupport::FixtureTree fx;
    fx.write("/proc/stat", kStat);
    testsupport::FakeExecutor fake;
    fake.onArgs({"ubus", "-S", "call", "system", "info"},
                {R"({"localtime":86400,"uptime":3661,"memory":{"total":536870912,"available":268435456}})"});
    service::ServiceBackend s;
    s.thermalZone = std::make_unique<FixedTemperature>(48);
    auto r = service::GetSystemStatus(Context::background(), s);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    // 536870912 bytes are 512MB and half of them are available, hence 50; 3661 seconds are 1h 1m
    // 1s.
    EXPECT_EQ(platform::json::marshal(*r).value(),
              R"({"result":{"cpuTemperature":48,"localtime":"1970-01-02 00:00:00","memAvailable":"256MB",)"
              R"("memAvailablePercentage":50,"memTotal":"512MB","uptime":3661,"uptimeHuman":"1h 1m 1s "}})");

    // A failing part fails the whole, here before the measurement waits.
    fx.write("/proc/stat", "cpu0 1 2\n");
    EXPECT_EQ(service::GetSystemStatus(Context::background(), s).error().message(),
              "/proc/stat: malformed line for cpu0");
}

}  // namespace
