// The combined status record: CPU load, memory, time and the CPU temperature.
#pragma once

#include "models/system_info.h"
#include "platform/context.h"
#include "platform/error.h"
#include "service/core/service_backend.h"

namespace service {

// The CPU measurement, then memory, then time; the first failure is returned. Takes at
// least the CPU sampling period.
platform::Result<models::SystemStatusResponse> SystemStatus(const platform::Context& ctx);

// SystemStatus with the temperature of the service's source read once (0 when it fails).
platform::Result<models::SystemStatusResponse> GetSystemStatus(const platform::Context& ctx, const ServiceBackend& s);

}  // namespace service
