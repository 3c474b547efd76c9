// Status codes and their texts as Go's net/http writes them.
#pragma once

#include <string>

namespace platform::http {

// "Not Found" for 404, "" for a code Go has no text for.
std::string statusText(int code);
// Whether a reply with this status may carry a body (not 1xx, 204 or 304).
bool bodyAllowedForStatus(int code);

}  // namespace platform::http
