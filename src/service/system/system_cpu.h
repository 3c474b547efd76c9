// CPU load: each CPU's busy share over one second, from the kernel's per-CPU counters.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "models/system_info.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// Cumulative times of one CPU, in the kernel's ticks.
struct CpuTimes {
    double busy = 0;   // everything but idle and waiting for I/O
    double total = 0;  // guest time is already inside user time, so it is not added again
};

// The "cpuN" lines of /proc/stat in order; the summary line is not among them.
platform::Result<std::vector<CpuTimes>> readPerCpuTimes();

// One CPU's busy percentage between two readings, from 0 to 100.
double busyPercent(const CpuTimes& before, const CpuTimes& after);

// The mean of the per-CPU percentages, truncated; 0 when there is no CPU. Readings of
// different CPU counts (a CPU came or went) cannot be compared.
platform::Result<int64_t> meanBusyPercent(const std::vector<CpuTimes>& before, const std::vector<CpuTimes>& after);

inline constexpr std::chrono::seconds kCpuSamplePeriod{1};

// Blocks for kCpuSamplePeriod, or until `ctx` ends (its error).
platform::Result<models::SystemCPUStatusResponse> SystemCpuStatus(const platform::Context& ctx);

}  // namespace service
