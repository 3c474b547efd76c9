// Firmware, kernel, model and program version of the router.
#pragma once

#include "models/system_info.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// This program's version, as the pages show it.
inline constexpr const char* kTarnvaleVersion = "0.11.13";

// From `ubus call system board`. A board answer without a release leaves the firmware
// version out; x86 boards whose firmware left the model unset report "x86 Generic".
platform::Result<models::SystemVersionResponse> SystemVersion(const platform::Context& ctx);

}  // namespace service
