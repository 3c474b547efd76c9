// Whole reads of the router's small system files (/proc, /sys, /etc/opkg).
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace service {

// The whole file at router path `path` (under the system root).
// Errors: "open PATH: reason" or "read PATH: reason".
platform::Result<std::string> readRouterFile(std::string_view path);

}  // namespace service
