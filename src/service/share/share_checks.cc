/*
 * Small checks and one quoting helper for the values of sharing requests.
 */
#include "service/share/share_checks.h"

#include <re2/re2.h>

#include <algorithm>

#include "platform/quote.h"
#include "platform/strings.h"

namespace service {

bool anyControlChar(std::initializer_list<std::string_view> values) {
    return std::any_of(values.begin(), values.end(), platform::hasControlChar);
}

// The result is taken without looking for a failure, so the caller must have checked the value
// first.
std::string uciWord(std::string_view checked) { return platform::uciQuote(checked).value(); }

bool isLowerName(std::string_view name) {
    static const RE2 kName("[a-z][a-z0-9_-]*");
    return RE2::FullMatch(name, kName);
}

bool beginsWithLatin1Lower(std::string_view text) {
    if (text.empty()) return false;
    // Unsigned, as a signed char would make bytes from 0x80 up negative.
    auto b = static_cast<unsigned char>(text.front());
    // 0xf7 is the division sign, not a letter.
    return (b >= 'a' && b <= 'z') || b == 0xb5 || (b >= 0xdf && b != 0xf7);
}

}  // namespace service
