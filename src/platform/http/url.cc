/*
 * Escapes text for URLs and cleans slash-separated paths. Both escapers share one loop and differ
 * in the bytes they keep and in how they write a space. cleanPath roots its input, has pathClean
 * resolve it, and puts back the trailing slash that pathClean drops.
 */
#include "platform/http/url.h"

#include "platform/http/internal/ascii.h"

namespace platform::http {

namespace {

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
            // Plain char may be signed, and a negative value would index outside kHex. Byte 0xC3
            // is written as "%C3".
            auto b = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

bool unreserved(char c) { return internal::isAlnum(c) || c == '-' || c == '_' || c == '.' || c == '~'; }
// "%" is not kept, so text that is already escaped gets escaped again: "%20" becomes "%2520".
bool keepInPath(char c) { return unreserved(c) || std::string_view("$&+,/:;=@").find(c) != std::string_view::npos; }

}  // namespace

std::string escapePath(std::string_view path) { return escape(path, keepInPath, false); }
// A literal "+" becomes "%2B", which keeps it apart from a space.
std::string escapeQuery(std::string_view s) { return escape(s, unreserved, true); }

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
            // Only real names may be popped, not the kept "..": "../../a/../b" gives "../../b". In
            // a rooted path a ".." at the top is dropped, so "/../a" gives "/a".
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
    // "/a/" and "/a/." both become "/a/", but "/a/b/.." becomes "/a".
    bool trailing = rooted.size() > 1 && (rooted.back() == '/' || rooted.ends_with("/."));
    if (trailing && out != "/") out += '/';
    return out;
}

}  // namespace platform::http
