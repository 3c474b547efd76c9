// The maker's remote-file service: whether it is set up and installed, and switching it on.
#pragma once

#include "models/nas_service.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// Set up (a preconfig option longer than 10 bytes) and installed: enabled, with its port.
// Otherwise, and on any failure, an empty record.
models::NasServiceMelkoryInfo melkoryState(const platform::Context& ctx);

// Switches the service on unless it already is, and answers its port.
platform::Result<models::NasMelkoryEnableResponse> NasServiceMelkoryEnable(const platform::Context& ctx);

}  // namespace service
