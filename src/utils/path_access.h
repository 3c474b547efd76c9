#pragma once

#include <string>

namespace utils {

// Whether the status of router path `path` (links followed) can be read, under
// the system root.
bool canAccessPath(const std::string& path);

}  // namespace utils
