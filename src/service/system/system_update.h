// The firmware update check, and the switch of the automatic check.
#pragma once

#include "models/system_settings.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

inline constexpr const char* kAlreadyLatest = "Already the latest firmware";

// `ota check` exits 0 when an update is available (its output is the message) and 1 when
// not; any other end is the error.
platform::Result<models::SystemCheckUpdateResponse> SystemCheckUpdate(const platform::Context& ctx);

// Records the switch in tarnvale.main.disable_update_check ("1" when off, absent when on).
platform::Error SystemAutoCheckUpdate(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
