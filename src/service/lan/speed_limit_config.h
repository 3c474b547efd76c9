// The writes of speed limits and access blocks, and the global limit switch.
#pragma once

#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// Replaces a device's limit (by address) and block (by MAC) with a new block
// ("add"/"modify" without network access), a new limit (with network access
// and an address), or nothing ("delete").
platform::Error SpeedLimitConfig(const platform::Context& ctx, platform::io::Reader& body);

// The global switch and rates of eqos; rates of 0 take the defaults 2000 down and 200 up.
platform::Error EnableSpeedLimit(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
