// Dates in HTTP headers ("Mon, 02 Jan 2006 15:04:05 GMT").
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform::http {

using SystemTime = std::chrono::system_clock::time_point;

// IMF-fixdate in UTC, whole seconds.
std::string formatHttpTime(SystemTime t);
// Accepts the three forms Go's http.ParseTime accepts (IMF-fixdate, RFC 850, ANSI C).
std::optional<SystemTime> parseHttpTime(std::string_view text);

}  // namespace platform::http
