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

std::vector<std::string> Values::all(std::string_view key) const {
    auto it = map_.find(key);
    return it == map_.end() ? std::vector<std::string>() : it->second;
}

std::optional<std::string> queryUnescape(std::string_view text) {
    if (text.find_first_of("%+") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hexDigit(text[i + 1]);
            int lo = hexDigit(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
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
        size_t eq = pair.find('=');
        auto key = queryUnescape(pair.substr(0, eq));
        auto value = queryUnescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (!key || !value) {
            if (!first) first = Error("invalid URL escape");
            continue;
        }
        into.add(std::move(*key), std::move(*value));
    }
    return first;
}

}  // namespace platform::form
