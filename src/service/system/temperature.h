// The CPU temperature sources of the board, and the rules that choose one of them at start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/context.h"
#include "platform/error.h"

namespace service {

// One way of reading the CPU temperature, in whole degrees Celsius. A failed reading gives
// the error; its value is then 0.
class thermalZoneGetter {
public:
    virtual ~thermalZoneGetter() = default;
    virtual platform::Result<int64_t> getCpuTemperature(const platform::Context& ctx) const = 0;
};

// /sys/class/thermal/<zoneName>/temp, in millidegrees.
struct thermalZoneTemperature : thermalZoneGetter {
    explicit thermalZoneTemperature(std::string zone) : zoneName(std::move(zone)) {}
    platform::Result<int64_t> getCpuTemperature(const platform::Context& ctx) const override;
    std::string zoneName;
};

// /sys/class/hwmon/hwmon<hwmon>/temp<tempIdx>_input, in millidegrees.
struct hwmonTemperature : thermalZoneGetter {
    hwmonTemperature(int monitor, int index) : hwmon(monitor), tempIdx(index) {}
    platform::Result<int64_t> getCpuTemperature(const platform::Context& ctx) const override;
    int hwmon;
    int tempIdx;
};

// The first figure before "°C" in the output of the board's /sbin/cpuinfo.
struct autocoreTemperature : thermalZoneGetter {
    platform::Result<int64_t> getCpuTemperature(const platform::Context& ctx) const override;
};

// Looks at the board once and picks the source; never fails (a source that cannot be read
// only reads as 0 later).
std::unique_ptr<thermalZoneGetter> chooseTemperatureSource();

}  // namespace service
