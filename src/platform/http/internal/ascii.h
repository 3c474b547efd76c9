// ASCII helpers for protocol text; locale-free on purpose.
#pragma once

#include <string>
#include <string_view>

namespace platform::http::internal {

inline bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
// Shifts by the distance from 'A': 'G' is 6 past it and gives 'g'. Bytes outside A to Z, those of
// UTF-8 sequences included, come back unchanged.
inline char toLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
inline char toUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

inline std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = toLower(c);
    return out;
}

inline bool equalFold(std::string_view a, std::string_view b) {
    // Must come first: the loop indexes b by the length of a.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (toLower(a[i]) != toLower(b[i])) return false;
    }
    return true;
}

// Strips blanks, tabs and line ends at both ends (Go's textproto.TrimString).
inline std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    // The view points into the caller's characters, so it must not outlive them; all-blank input
    // gives an empty view.
    return s;
}

}  // namespace platform::http::internal
