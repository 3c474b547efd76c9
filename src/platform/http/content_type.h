// Content types: by file extension and by the first bytes, as Go's mime and http packages.
#pragma once

#include <string>
#include <string_view>

namespace platform::http {

// The type for a file name's extension ("" when unknown); case-insensitive.
std::string typeByExtension(std::string_view name);
// Go's http.DetectContentType on the first 512 bytes, for the kinds this system serves.
std::string detectContentType(std::string_view data);

}  // namespace platform::http
