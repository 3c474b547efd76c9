// Total and available memory, from the system's own accounting.
#pragma once

#include "models/system_info.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// Whole mebibytes as "512MB". Without an "available" count, free + buffered + cached stands
// in for it. A total of 0 gives a percentage of 0.
platform::Result<models::SystemMemeryStatusResponse> SystemMemeryStatus(const platform::Context& ctx);

}  // namespace service
