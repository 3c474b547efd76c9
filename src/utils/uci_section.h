// Whether a configuration package holds a given section.
#pragma once

#include <string_view>

namespace utils {

// True when `config` has a section of type `typ` whose display name is exactly
// `name` (unnamed sections only match their "@type[index]" form). Any failure
// to load the package reads as false.
bool haveUciSection(std::string_view config, std::string_view typ, std::string_view name);

// Whether a name from outside may stand as a section or option in a UCI path: one or more
// letters, digits and underscores. Anything else could address another section.
bool isUciName(std::string_view name);

}  // namespace utils
