/*
 * Turns command-line text into strings, booleans and 64-bit integers, giving a short reason when
 * the text does not fit. Integers pass through two layers: parseInt takes off the sign and checks
 * the signed range, while parseUnsigned finds the base and adds up the digits, with underscoresOk
 * judging the separators. The set methods store a result only once parsing has succeeded, so a
 * rejected text leaves the earlier value in place.
 */
#include "platform/flags/value.h"

#include <limits>

namespace platform::flags {
namespace {

// strconv's reasons, as Go's flag package words them.
constexpr const char* kParseError = "parse error";
constexpr const char* kRangeError = "value out of range";

// Setting bit 0x20 folds ASCII letters: 'X' (0x58) becomes 'x' (0x78) and digits stay as they are.
// Other characters can change, '_' to 0x7f for one, so compare the result with letters only.
char lower(char c) { return static_cast<char>(c | 0x20); }

// Underscores may only separate digits (a base prefix counts as a digit).
bool underscoresOk(std::string_view s) {
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    char saw = '^';  // ^ start, 0 digit or prefix, _ underscore, ! anything else
    size_t i = 0;
    bool hex = false;
    if (s.size() >= 2 && s[0] == '0' && (lower(s[1]) == 'b' || lower(s[1]) == 'o' || lower(s[1]) == 'x')) {
        i = 2;
        saw = '0';
        hex = lower(s[1]) == 'x';
    }
    for (; i < s.size(); ++i) {
        char c = s[i];
        if ((c >= '0' && c <= '9') || (hex && lower(c) >= 'a' && lower(c) <= 'f')) {
            saw = '0';
        } else if (c == '_') {
            if (saw != '0') return false;
            saw = '_';
        } else {
            if (saw == '_') return false;
            saw = '!';
        }
    }
    return saw != '_';
}

Result<uint64_t> parseUnsigned(std::string_view s) {
    if (s.empty()) return fail(kParseError);
    const std::string_view whole = s;
    // A lone "0" leaves no digits after its octal prefix and is zero.
    unsigned base = 10;
    if (s[0] == '0') {
        // A prefix needs at least one character after it. A bare "0x" falls to the octal branch,
        // where 'x' counts as digit 33 and is a parse error.
        if (s.size() >= 3 && lower(s[1]) == 'b') {
            base = 2;
            s.remove_prefix(2);
        } else if (s.size() >= 3 && lower(s[1]) == 'o') {
            base = 8;
            s.remove_prefix(2);
        } else if (s.size() >= 3 && lower(s[1]) == 'x') {
            base = 16;
            s.remove_prefix(2);
        } else {
            base = 8;
            s.remove_prefix(1);
        }
    }
    uint64_t n = 0;
    bool underscores = false;
    for (char c : s) {
        unsigned digit;
        if (c == '_') {
            underscores = true;
            continue;
        } else if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (lower(c) >= 'a' && lower(c) <= 'z') {
            digit = static_cast<unsigned>(lower(c) - 'a') + 10;
        } else {
            return fail(kParseError);
        }
        if (digit >= base) return fail(kParseError);
        // Tests before multiplying, as n * base + digit could wrap. In base 10 with n =
        // 1844674407370955161, a 5 still fits (the largest uint64_t), while a 6 lowers the bound
        // to 1844674407370955160 and is out of range.
        if (n > (std::numeric_limits<uint64_t>::max() - digit) / base) return fail(kRangeError);
        n = n * base + digit;
    }
    // Judged on the text with its prefix, since in "0x_1F" the prefix is what the underscore
    // follows.
    if (underscores && !underscoresOk(whole)) return fail(kParseError);
    return n;
}

}  // namespace

Result<bool> parseBool(std::string_view text) {
    for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
        if (text == yes) return true;
    }
    for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
        if (text == no) return false;
    }
    return fail(kParseError);
}

Result<int64_t> parseInt(std::string_view text) {
    bool negative = false;
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    auto magnitude = parseUnsigned(digits);
    if (!magnitude) return fail(magnitude.error());
    constexpr uint64_t kLimit = uint64_t{1} << 63;
    if (negative) {
        if (*magnitude > kLimit) return fail(kRangeError);
        // Negating while unsigned is defined even for 2^63, which stays 2^63 and converts to the
        // lowest int64_t; the positive side ends one lower.
        return static_cast<int64_t>(0 - *magnitude);
    }
    if (*magnitude >= kLimit) return fail(kRangeError);
    return static_cast<int64_t>(*magnitude);
}

Error StringValue::set(std::string_view text) {
    value_ = std::string(text);
    return {};
}

Error BoolValue::set(std::string_view text) {
    auto parsed = parseBool(text);
    if (!parsed) return parsed.error();
    value_ = *parsed;
    return {};
}

Error IntValue::set(std::string_view text) {
    auto parsed = parseInt(text);
    if (!parsed) return parsed.error();
    value_ = *parsed;
    return {};
}

}  // namespace platform::flags
