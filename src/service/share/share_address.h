// The router's address as the sharing pages give it out.
#pragma once

#include <string>

#include "platform/context.h"
#include "platform/error.h"

namespace service {

// The IPv4 address of the default-route interface, from the network status (no
// reachability check); empty when it has none. The status's failure is the error.
platform::Result<std::string> shareAddress(const platform::Context& ctx);

}  // namespace service
