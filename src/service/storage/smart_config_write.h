// The smartd settings written: /etc/smartd.conf whole, then the daemon stopped, reloaded or
// started to match.
#pragma once

#include <string>

#include "models/smart.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// The file's text: the state and DEFAULT lines, one -W line per device (a 0 temperature
// takes the global one) and one -s schedule line per task.
std::string smartConfigText(const models::SmartConfigResponseResult& settings);

// Refuses a request without "global" ("missing global") and any value that would not stay
// one word of its directive ("invalid params"): device paths, the power mode, temperatures
// and schedule fields.
platform::Error checkSmartConfigRequest(const models::SmartConfigRequest& req);

// Writes the file and drives the daemon; failures of either are only logged.
void smartSetConfig(const platform::Context& ctx, const models::SmartConfigResponseResult& settings);

// Checks and writes the settings, then answers them as read back from the file.
platform::Result<models::SmartConfigResponse> SmartPostConfig(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
