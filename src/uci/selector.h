// Section selectors of the form "@type[index]".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace uci {

struct config;

struct selector {
    std::string type;
    int64_t index;
};

// Parses "@type[index]"; each malformed form fails with its own message.
platform::Result<selector> unmangleSectionName(std::string_view name);

// The position in `c.Sections` of the section of `type` at `index` (negative
// counts from the end), counting named and unnamed sections alike.
platform::Result<size_t> getUnnamed(const config& c, std::string_view type, int64_t index);

}  // namespace uci
