/*
 * Splits a header value into a lower-cased type and a map of parameters. parseMediaType cuts the
 * text at the first semicolon, checks the type, then walks the rest with one view that the consume
 * helpers shorten as they read. One malformed parameter fails the whole value, so callers get
 * either a full result or an error.
 */
#include "platform/form/media_type.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace platform::form {
namespace {

bool isTSpecial(char c) { return std::string_view("()<>@,;:\\\"/[]?=").find(c) != std::string_view::npos; }
// Bytes above 0x7e are refused whether char is signed or not: negative values fail the first test,
// large ones the second.
bool isTokenChar(char c) { return c > 0x20 && c < 0x7f && !isTSpecial(c); }

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    s = trimLeft(s);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string_view consumeToken(std::string_view& s) {
    size_t n = 0;
    while (n < s.size() && isTokenChar(s[n])) ++n;
    std::string_view token = s.substr(0, n);
    s.remove_prefix(n);
    return token;
}

// A token or a quoted string; nullopt (and `s` untouched) when neither is there.
std::optional<std::string> consumeValue(std::string_view& s) {
    if (s.empty()) return std::nullopt;
    if (s.front() != '"') {
        std::string_view token = consumeToken(s);
        // An unquoted empty value is refused, though "" is accepted as an empty string.
        if (token.empty()) return std::nullopt;
        return std::string(token);
    }
    std::string out;
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        // Only a backslash before a special character is dropped: "a\"b" becomes a"b, while in
        // C:\dir the backslash comes before 'd' and stays.
        if (c == '\\' && i + 1 < s.size() && isTSpecial(s[i + 1])) {
            out += s[++i];
            continue;
        }
        if (c == '\r' || c == '\n') return std::nullopt;
        out += c;
    }
    return std::nullopt;
}

bool validType(std::string_view type) {
    size_t slash = type.find('/');
    auto allTokens = [](std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), isTokenChar); };
    // A type without a slash passes, which Content-Disposition values such as form-data need.
    if (slash == std::string_view::npos) return allTokens(type);
    return allTokens(type.substr(0, slash)) && allTokens(type.substr(slash + 1));
}

}  // namespace

Result<MediaType> parseMediaType(std::string_view text) {
    MediaType out;
    size_t semi = text.find(';');
    out.type = lower(trim(text.substr(0, semi)));
    if (out.type.empty()) return fail("mime: no media type");
    if (!validType(out.type)) return fail("mime: expected token after slash");
    std::string_view rest = semi == std::string_view::npos ? std::string_view() : text.substr(semi);
    for (rest = trimLeft(rest); !rest.empty(); rest = trimLeft(rest)) {
        // Each round starts at a semicolon, so anything left behind a value, as in "a=b c", is
        // refused.
        if (rest.front() != ';') return fail("mime: invalid media parameter");
        rest = trimLeft(rest.substr(1));
        if (rest.empty()) break;  // trailing semicolons are tolerated
        std::string name = lower(consumeToken(rest));
        rest = trimLeft(rest);
        if (name.empty() || rest.empty() || rest.front() != '=') return fail("mime: invalid media parameter");
        rest = trimLeft(rest.substr(1));
        auto value = consumeValue(rest);
        if (!value) return fail("mime: invalid media parameter");
        // Names are already lower-cased, so "A=1; a=2" counts as a duplicate.
        if (!out.params.emplace(std::move(name), std::move(*value)).second) {
            return fail("mime: duplicate parameter name");
        }
    }
    return out;
}

}  // namespace platform::form
