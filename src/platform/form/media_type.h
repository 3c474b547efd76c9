// Header values of the form "type/subtype; name=value; name=\"quoted\"".
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform::form {

struct MediaType {
    std::string type;                           // lower-cased
    std::map<std::string, std::string> params;  // names lower-cased
};

// Parses a Content-Type or Content-Disposition value. Quoted values keep a
// backslash that escapes nothing special, as browsers send raw Windows paths.
Result<MediaType> parseMediaType(std::string_view text);

}  // namespace platform::form
