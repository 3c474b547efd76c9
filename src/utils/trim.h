#pragma once

#include <string_view>

namespace utils {

// `s` without any run of the bytes of `set` at either end (Go's strings.Trim).
inline std::string_view trimAny(std::string_view s, std::string_view set) {
    size_t first = s.find_first_not_of(set);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(set) - first + 1);
}

// `s` without any run of `c` at either end (Go's strings.Trim with one byte).
inline std::string_view trimByte(std::string_view s, char c) { return trimAny(s, std::string_view(&c, 1)); }

// `s` without ASCII white space at either end (Go's strings.TrimSpace on ASCII text).
inline std::string_view trimSpace(std::string_view s) { return trimAny(s, " \t\n\v\f\r"); }

}  // namespace utils
