#include "platform/http/url.h"

#include "platform/http/internal/ascii.h"

namespace platform::http {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr char kHex[] = "0123456789ABCDEF";

std::string escape(std::string_view s, bool (*keep)(char), bool spaceAsPlus) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (keep(c)) {
            out += c;
        } else if (spaceAsPlus && c == ' ') {
            out += '+';
        } else {
            auto b = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

bool unreserved(char c) { return internal::isAlnum(c) || c == '-' || c == '_' || c == '.' || c == '~'; }
bool keepInPath(char c) { return unreserved(c) || std::string_view("$&+,/:;=@").find(c) != std::string_view::npos; }

}  // namespace

Result<std::string> unescape(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            if (i + 2 >= s.size() || hexValue(s[i + 1]) < 0 || hexValue(s[i + 2]) < 0) {
                std::string_view bad = s.substr(i, 3);
                return fail(fmt::format("invalid URL escape \"{}\"", bad));
            }
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string escapePath(std::string_view path) { return escape(path, keepInPath, false); }
std::string escapeQuery(std::string_view s) { return escape(s, unreserved, true); }

std::string Values::get(const std::string& key) const {
    auto it = map_.find(key);
    return it == map_.end() || it->second.empty() ? std::string() : it->second.front();
}

const std::vector<std::string>& Values::all(const std::string& key) const {
    static const std::vector<std::string> none;
    auto it = map_.find(key);
    return it == map_.end() ? none : it->second;
}

Values parseQuery(std::string_view rawQuery) {
    Values v;
    while (!rawQuery.empty()) {
        size_t amp = rawQuery.find('&');
        std::string_view pair = rawQuery.substr(0, amp);
        rawQuery = amp == std::string_view::npos ? std::string_view() : rawQuery.substr(amp + 1);
        if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
        size_t eq = pair.find('=');
        auto key = unescape(pair.substr(0, eq), true);
        auto value = unescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
        if (key && value) v.add(std::move(*key), std::move(*value));
    }
    return v;
}

std::string pathClean(std::string_view p) {
    if (p.empty()) return ".";
    bool rooted = p.front() == '/';
    std::vector<std::string_view> parts;
    size_t up = 0;  // leading ".." kept in a relative path
    while (!p.empty()) {
        size_t slash = p.find('/');
        std::string_view seg = p.substr(0, slash);
        p = slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1);
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            if (parts.size() > up) {
                parts.pop_back();
            } else if (!rooted) {
                parts.push_back(seg);
                ++up;
            }
            continue;
        }
        parts.push_back(seg);
    }
    std::string out = rooted ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        out += parts[i];
    }
    return out.empty() ? "." : out;
}

std::string cleanPath(std::string_view p) {
    if (p.empty()) return "/";
    std::string rooted = p.front() == '/' ? std::string(p) : "/" + std::string(p);
    std::string out = pathClean(rooted);
    bool trailing = rooted.size() > 1 && (rooted.back() == '/' || rooted.ends_with("/."));
    if (trailing && out != "/") out += '/';
    return out;
}

}  // namespace platform::http
