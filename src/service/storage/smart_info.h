// One disk's SMART reading, without waking a sleeping disk.
#pragma once

#include <string>
#include <string_view>

#include "models/smart.h"
#include "platform/context.h"

namespace service {

// Fills health, power mode, serial, versions, rotation rate and temperature from the
// output of `smartctl -H -A -i -n standby -f brief`.
void parseSmartOutput(std::string_view out, models::SmartInfo& info);

// Name, path, model and size from the partition table, the rest from smartctl.
models::SmartInfo getSmartInfo(const platform::Context& ctx, const std::string& name);

}  // namespace service
