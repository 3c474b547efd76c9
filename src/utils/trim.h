#pragma once

#include <string_view>

namespace utils {

// `s` without any run of `c` at either end (Go's strings.Trim with one byte).
inline std::string_view trimByte(std::string_view s, char c) {
    size_t first = s.find_first_not_of(c);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(c) - first + 1);
}

}  // namespace utils
