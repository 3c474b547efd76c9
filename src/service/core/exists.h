// A path test that never fails.
#pragma once

#include <string_view>

namespace service {

// Whether the router path (under the system root) can be inspected; false on every error.
bool Exists(std::string_view path);

}  // namespace service
