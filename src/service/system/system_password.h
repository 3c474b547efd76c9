// The root password of the router, set through the web interface's own ubus object.
#pragma once

#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// The normal reply (not an error envelope) when the password was refused.
inline constexpr const char* kSetPasswordRefusedError = "-100";
inline constexpr const char* kSetPasswordRefusedScope = "system.setpassd";

// True when the password was set, false when ubus refused it. The password goes to ubus
// unchanged, inside the JSON message only, and is never logged or put in an error text.
platform::Result<bool> SystemSetPassword(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
