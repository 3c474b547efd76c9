/*
 * Joins the separate CPU, memory and time replies into one record and stops at the first error.
 * GetSystemStatus builds on SystemStatus and adds the temperature, which comes from the backend it
 * is given.
 */
#include "service/system/system_status.h"

#include "service/system/system_cpu.h"
#include "service/system/system_memory.h"
#include "service/system/system_time.h"

namespace service {

platform::Result<models::SystemStatusResponse> SystemStatus(const platform::Context& ctx) {
    // Blocks for the sample period. Because it runs first, memory and time are read after the wait
    // and are fresh when the reply is built.
    auto cpu = SystemCpuStatus(ctx);
    if (!cpu) return platform::fail(cpu.error());
    auto memory = SystemMemeryStatus(ctx);
    if (!memory) return platform::fail(memory.error());
    auto time = SystemTime(ctx);
    if (!time) return platform::fail(time.error());
    // Each of the three calls fills its Result whenever it succeeds, so these are read without a
    // further test.
    return models::SystemStatusResponse{.Result = models::SystemStatusResponseResult{
                                            .CpuUsage = cpu->Result->Usage,
                                            .Localtime = time->Result->Localtime,
                                            .MemAvailable = memory->Result->Available,
                                            .MemAvailablePercentage = memory->Result->AvailablePercentage,
                                            .MemTotal = memory->Result->Total,
                                            .Uptime = time->Result->Uptime,
                                            .UptimeHuman = time->Result->UptimeHuman,
                                        }};
}

platform::Result<models::SystemStatusResponse> GetSystemStatus(const platform::Context& ctx, const ServiceBackend& s) {
    auto status = SystemStatus(ctx);
    if (!status) return status;
    // Reached only after SystemStatus succeeded and so filled Result.
    status->Result->CpuTemperature = s.GetSystemCpuTemperature(ctx).Result->Temperature;
    return status;
}

}  // namespace service
