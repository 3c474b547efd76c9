// The settings of the floating-gateway service (package drifthost).
#pragma once

#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// Rewrites drifthost.main for the role asked ("main" or "fallback"; any other
// role leaves it deleted). When the service goes off or its addresses change,
// the system's tags in dhcp and the static leases that used them go too.
platform::Error EnableFloatGateway(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
