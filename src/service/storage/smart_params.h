// Request values that become smartctl arguments or smartd.conf directives: each is checked
// before anything runs or is written, so none can start an option or a new directive.
#pragma once

#include <string_view>

namespace service {

inline constexpr const char* kSmartInvalidParams = "invalid params";

// A device under /dev: letters, digits, '_', '-' and '/' after "/dev/".
bool validSmartDevicePath(std::string_view path);

// One of the self-tests smartctl -t starts: short, long, offline, conveyance.
bool validSmartTestType(std::string_view type);

// A log smartctl -l prints: the self-test words and its log names (selftest, error, ...)
// are all lower-case letters.
bool validSmartLogType(std::string_view type);

}  // namespace service
