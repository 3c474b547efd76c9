/*
 * Holds the format checks for request values and the ordering that keeps positional section names
 * valid during removals. The functions work on their arguments alone and read no configuration.
 */
#include "service/lan/lan_checks.h"

#include <algorithm>
#include <cctype>

#include "platform/net/ip.h"
#include "platform/quote.h"
#include "platform/strings.h"

namespace service {

bool isMacAddress(std::string_view text) {
    if (text.size() != 17) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Six pairs and five separators make 17 characters, with the colons at indexes 2, 5, 8, 11
        // and 14.
        bool colon = i % 3 == 2;
        if (colon ? text[i] != ':' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

bool isIPv4Address(std::string_view text) {
    return text.find(':') == std::string_view::npos && !platform::net::parseIP(text).to4().empty();
}

bool sameMac(std::string_view a, std::string_view b) {
    // Given both ends, std::equal returns false for different lengths instead of reading past the
    // shorter text.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

platform::Error refuseControlCharacters(const std::vector<std::string>& values) {
    for (const auto& v : values) {
        if (platform::hasControlChar(v)) return platform::Error("control characters are not allowed");
    }
    return {};
}

namespace {

// N of "@type[N]"; -1 for a named section.
int64_t position(const std::string& section) {
    if (section.empty() || section[0] != '@' || section.back() != ']') return -1;
    size_t open = section.find('[');
    if (open == std::string::npos) return -1;
    // For "@host[12]" the bracket is at 5 and the size is 9, so two characters, "12", are parsed.
    auto n = platform::atoi(std::string_view(section).substr(open + 1, section.size() - open - 2));
    return n ? *n : -1;
}

}  // namespace

std::vector<std::string> removalOrder(std::vector<std::string> sections) {
    // "@host[0]", "lease1", "@host[2]" becomes "@host[2]", "@host[0]", "lease1"; the -1 of named
    // sections puts them last.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const std::string& a, const std::string& b) { return position(a) > position(b); });
    return sections;
}

void removeAndCommit(std::vector<std::string>& lines, const std::string& pkg, const std::string& section) {
    // Quoted because the shell could take the brackets of "@type[N]" as a pattern.
    lines.push_back("uci del " + platform::shellQuote(pkg + "." + section));
    lines.push_back("uci commit " + pkg);
}

}  // namespace service
