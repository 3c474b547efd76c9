// The router's wall-clock time and uptime.
#pragma once

#include <cstdint>
#include <string>

#include "models/system_info.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// Seconds from the epoch as "2006-01-02 15:04:05", without any zone conversion: the router
// already counts them in its local time.
std::string formatLocaltime(int64_t seconds);

platform::Result<models::SystemTimeResponse> SystemTime(const platform::Context& ctx);

}  // namespace service
