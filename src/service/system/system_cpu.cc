/*
 * Turns two readings of /proc/stat, one sample period apart, into a mean busy percentage. Each
 * reading becomes one pair of cumulative busy and total ticks per CPU. The percentages come from
 * the differences between the readings, first for each CPU and then averaged. The readings must
 * therefore be passed in time order, and entries are paired by their position.
 */
#include "service/system/system_cpu.h"

#include <re2/re2.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "platform/fd.h"
#include "platform/path_error.h"
#include "platform/router_file.h"

namespace service {
namespace {

constexpr const char* kProcStat = "/proc/stat";

// user nice system idle iowait irq softirq steal; later columns (guest time) are inside user.
constexpr size_t kCounted = 8;
constexpr size_t kIdle = 3;
constexpr size_t kIowait = 4;

platform::Result<CpuTimes> parseCpuLine(const std::string& line) {
    std::istringstream in(line);
    std::string name;
    in >> name;
    double ticks[kCounted] = {};
    // Counts the columns read; those not reached stay 0. "cpu0 1 2 3 4" ends with n = 4 and is
    // accepted. A stop before the eighth column that is not the end of the line means a word that
    // is no number, and the line is refused.
    size_t n = 0;
    for (double v; n < kCounted && in >> v; ++n) ticks[n] = v;
    // Kernels older than 2.6 stop after idle; a line shorter than that is broken.
    if (n <= kIdle || (n < kCounted && !in.eof()))
        return platform::fail(platform::errorf("{}: malformed line for {}", kProcStat, name));
    CpuTimes t;
    for (size_t i = 0; i < kCounted; ++i) t.total += ticks[i];
    // With user 10, system 5, idle 80 and iowait 5, total is 100 and busy is 15.
    t.busy = t.total - ticks[kIdle] - ticks[kIowait];
    return t;
}

}  // namespace

platform::Result<std::vector<CpuTimes>> readPerCpuTimes() {
    auto text = platform::readRouterFile(kProcStat);
    if (!text) {
        // This reader has always shown the C library's capitalised text.
        const auto* failed = text.error().as<platform::PathError>();
        return platform::fail(
            platform::errorf("{} {}: {}", failed->Op, failed->Path, platform::libcErrnoText(failed->Errno)));
    }
    // The digits are required because the summary line, which starts with a plain "cpu", would
    // otherwise count as one more CPU in the mean.
    static const RE2 perCpu(R"(cpu\d+\s.*)");
    std::vector<CpuTimes> cpus;
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) {
        if (!RE2::FullMatch(line, perCpu)) continue;
        auto t = parseCpuLine(line);
        if (!t) return platform::fail(t.error());
        cpus.push_back(*t);
    }
    return cpus;
}

double busyPercent(const CpuTimes& before, const CpuTimes& after) {
    // Also covers two equal readings, which would otherwise reach the next test and give 100.
    if (after.busy <= before.busy) return 0;
    // Busy grew but the total did not, which can happen because the kernel's iowait counter may go
    // down. This keeps the divisor below above zero.
    if (after.total <= before.total) return 100;
    // Busy 15 to 45 and total 100 to 200 give 30. If idle or iowait fell a little, busy grows more
    // than total and the quotient passes 100, hence the clamp.
    return std::clamp((after.busy - before.busy) / (after.total - before.total) * 100, 0.0, 100.0);
}

platform::Result<int64_t> meanBusyPercent(const std::vector<CpuTimes>& before, const std::vector<CpuTimes>& after) {
    if (before.size() != after.size())
        return platform::fail(platform::errorf("CPU count changed from {} to {}", before.size(), after.size()));
    if (before.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < before.size(); ++i) sum += busyPercent(before[i], after[i]);
    return static_cast<int64_t>(sum / static_cast<double>(before.size()));
}

platform::Result<models::SystemCPUStatusResponse> SystemCpuStatus(const platform::Context& ctx) {
    auto before = readPerCpuTimes();
    if (!before) return platform::fail(before.error());
    // True means that `ctx` ended during the wait, so no second reading is taken.
    if (ctx.waitFor(kCpuSamplePeriod)) return platform::fail(ctx.err());
    auto after = readPerCpuTimes();
    if (!after) return platform::fail(after.error());
    auto usage = meanBusyPercent(*before, *after);
    if (!usage) return platform::fail(usage.error());
    return models::SystemCPUStatusResponse{.Result = models::SystemCPUStatusResponseResult{.Usage = *usage}};
}

}  // namespace service
