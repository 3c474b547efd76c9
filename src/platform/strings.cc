/*
 * Splits, trims, checks and converts text byte by byte, without regard to locale. split and
 * trimBlanks return views into the caller's text, which must outlive them. atoi and parseInt share
 * parseDecimal and differ only in the function their errors name, while parseUintValue has no
 * error to return and gives 0 or a clamped maximum.
 */
#include "platform/strings.h"

#include <charconv>

#include "platform/go_quote.h"

namespace platform {

std::string_view trimBlanks(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t pos; (pos = text.find(sep, start)) != std::string_view::npos; start = pos + 1) {
        parts.push_back(text.substr(start, pos - start));
    }
    // What follows the last separator is a part even when empty: "a," gives "a" and "".
    parts.push_back(text.substr(start));
    return parts;
}

namespace {

// A decimal within 64 bits; `fn` is the Go function its errors name.
Result<int64_t> parseDecimal(std::string_view s, std::string_view fn) {
    std::string_view digits = s;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    bool numeric = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (!numeric) return fail(fmt::format("strconv.{}: parsing {}: invalid syntax", fn, goQuote(s)));
    int64_t v = 0;
    // from_chars takes a leading minus but not a plus, so a plus is cut off. front() is valid
    // because the digit check has ruled out empty text.
    std::string_view text = s.front() == '+' ? s.substr(1) : s;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The syntax is already checked, so a failure here means overflow.
    if (ec != std::errc() || end != text.data() + text.size())
        return fail(fmt::format("strconv.{}: parsing {}: value out of range", fn, goQuote(s)));
    return v;
}

}  // namespace

Result<int64_t> atoi(std::string_view s) { return parseDecimal(s, "Atoi"); }

Result<int64_t> parseInt(std::string_view s) { return parseDecimal(s, "ParseInt"); }

uint64_t parseUintValue(std::string_view text, int bits) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    // Shifting a 64-bit value by 64 is undefined, hence the separate case; 8 bits give 255, so
    // "300" returns 255.
    const uint64_t max = bits >= 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1;
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec != std::errc() || v > max ? max : v;
}

std::string upperCase(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

std::string withoutLineFeeds(std::string s) {
    std::erase(s, '\n');
    return s;
}

bool hasControlChar(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

}  // namespace platform
