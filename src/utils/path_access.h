#pragma once

#include <string>

namespace utils {

// Whether the status of `path` (links followed) can be read. The path is used
// as given: a router path must already have gone through platform::sysPath.
bool canAccessPath(const std::string& path);

}  // namespace utils
