// The user-interface modules the web pages hide: list `module` of section `modules`
// (type disabledisplay) in the program's own package.
#pragma once

#include "models/system_settings.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// Read from the package file as it is now; [] when the section or list is missing.
models::SystemModuleSettingsResponse SystemModuleSettingsGet();

// Replaces the list; an empty list removes the section. "invalid params" without a list.
platform::Error SystemModuleSettingsPost(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
