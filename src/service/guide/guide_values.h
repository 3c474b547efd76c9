// Request values of the guide's service pages that become configuration lines.
#pragma once

#include <initializer_list>
#include <string_view>

#include "service/system/system_errors.h"

namespace service {

// A value with a line break would split its configuration line; such a request is refused
// whole, as one that does not decode (kBadRequestBody).
inline bool holdsLineBreak(std::initializer_list<std::string_view> values) {
    for (std::string_view v : values) {
        if (v.find_first_of("\r\n") != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace service
