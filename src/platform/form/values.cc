/*
 * Decodes URL-encoded pairs into a map from each key to its list of values. parseQuery splits the
 * text, runs unescape on both halves and adds the pair. A bad pair is left out and parsing goes
 * on, so the caller may get both values and an error, the first one met.
 */
#include "platform/form/values.h"

namespace platform::form {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string Values::get(std::string_view key) const {
    auto it = map_.find(key);
    return it == map_.end() || it->second.empty() ? std::string() : it->second.front();
}

const std::vector<std::string>& Values::all(std::string_view key) const {
    // Shared empty list, so the reference returned for an absent key stays valid.
    static const std::vector<std::string> none;
    auto it = map_.find(key);
    return it == map_.end() ? none : it->second;
}

Result<std::string> unescape(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // "%41" gives 4 * 16 + 1 = 65, an 'A'. A text ending in "%4" fails the length test
            // before a digit is read past the end.
            if (i + 2 >= text.size() || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0) {
                return fail(fmt::format("invalid URL escape \"{}\"", text.substr(i, 3)));
            }
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

Error parseQuery(std::string_view text, Values& into) {
    Error first;
    while (!text.empty()) {
        size_t amp = text.find('&');
        std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty()) continue;
        if (pair.find(';') != std::string_view::npos) {
            if (!first) first = Error("invalid semicolon separator in query");
            continue;
        }
        // Splitting comes before unescaping, so an escaped %3D stays part of its key. Only the
        // first '=' divides: a=b=c has the value b=c.
        size_t eq = pair.find('=');
        auto key = unescape(pair.substr(0, eq), true);
        auto value = unescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
        if (!key || !value) {
            if (!first) first = key ? value.error() : key.error();
            continue;
        }
        into.add(std::move(*key), std::move(*value));
    }
    return first;
}

}  // namespace platform::form
