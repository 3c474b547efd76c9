/*
 * Goes through the header lines in order, splits each at semicolons and returns the first pair
 * whose name matches exactly, case included, and whose value passes the byte check; a match that
 * fails the check does not end the search.
 */
#include "platform/cookie.h"

#include <algorithm>

#include "platform/strings.h"

namespace platform {
namespace {

// Printable ASCII except the double quote, the semicolon and the backslash.
bool validCookieValueByte(unsigned char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != ';' && c != '\\'; }

std::optional<std::string> cookieIn(std::string_view line, std::string_view name) {
    while (!line.empty()) {
        size_t end = line.find(';');
        std::string_view part = trimBlanks(line.substr(0, end));
        line = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
        size_t eq = part.find('=');
        if (eq == std::string_view::npos || part.substr(0, eq) != name) continue;
        std::string_view value = part.substr(eq + 1);
        // The quotes go before the byte check, which refuses a double quote: `"x y"` gives `x y`,
        // while a lone `"` is too short to strip and so is skipped.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (std::all_of(value.begin(), value.end(), [](char c) { return validCookieValueByte(c); }))
            return std::string(value);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> cookieValue(const std::vector<std::string>& cookieLines, std::string_view name) {
    for (const auto& line : cookieLines)
        if (auto value = cookieIn(line, name)) return value;
    return std::nullopt;
}

}  // namespace platform
