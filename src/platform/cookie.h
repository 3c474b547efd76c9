// Reading a cookie out of a request's Cookie header lines, as Go's Request.Cookie does.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The value of the first well-formed cookie `name`, with surrounding double quotes
// removed; a cookie whose value holds a byte cookies may not carry is skipped.
std::optional<std::string> cookieValue(const std::vector<std::string>& cookieLines, std::string_view name);

}  // namespace platform
