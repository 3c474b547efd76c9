/*
 * Turns text into JSON string literals and literals back into text. Both directions pass over
 * plain ASCII in runs and stop only at a byte that needs a decision. Bytes of 0x80 and up go
 * through sequenceWidth, whose answer decides between copying a whole UTF-8 sequence and replacing
 * a single byte. The reading side reports no syntax errors; it relies on validated text and hands
 * back the position after the closing quote, from which the caller can go on.
 */
#include "platform/json/text.h"

#include <array>
#include <cstdint>

#include "platform/utf8.h"

namespace platform::json::detail {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// 1 for the bytes that cannot be copied as they are into a JSON string.
constexpr std::array<uint8_t, 256> kNeedsEscape = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = 1;
    // High bytes are flagged so that appendQuoted stops to check them as UTF-8; well-formed ones
    // are mostly copied unchanged. 0x7f is not flagged and goes out as it is.
    for (int c = 0x80; c < 0x100; ++c) t[c] = 1;
    for (unsigned char c : {'"', '\\', '<', '>', '&'}) t[c] = 1;
    return t;
}();

constexpr std::string_view kReplacement = "\xef\xbf\xbd";

// Needs four hex digits at `p`: anything outside 0-9 and a-f is taken for A-F without a check.
// Each digit shifts the earlier ones up four bits, so "00e9" gives 0xe9.
uint32_t hex4(const char* p) {
    uint32_t r = 0;
    for (int i = 0; i < 4; ++i) {
        char c = p[i];
        r <<= 4;
        if (c >= '0' && c <= '9')
            r |= static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            r |= static_cast<uint32_t>(c - 'a' + 10);
        else
            r |= static_cast<uint32_t>(c - 'A' + 10);
    }
    return r;
}

// The escape at `p` (just after the backslash); returns the position after it.
const char* unescape(const char* p, const char* end, std::string& out) {
    char c = *p++;
    switch (c) {
        case 'b':
            out += '\b';
            return p;
        case 'f':
            out += '\f';
            return p;
        case 'n':
            out += '\n';
            return p;
        case 'r':
            out += '\r';
            return p;
        case 't':
            out += '\t';
            return p;
        case 'u':
            break;
        default:
            out += c;
            return p;  // " \ /
    }
    uint32_t r = hex4(p);
    p += 4;
    if (r >= 0xd800 && r < 0xe000) {
        // A pair only when a high half is followed by an escaped low half.
        if (r < 0xdc00 && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
            uint32_t low = hex4(p + 2);
            if (low >= 0xdc00 && low < 0xe000) {
                utf8::appendRune(out, 0x10000 + ((r - 0xd800) << 10) + (low - 0xdc00));
                return p + 6;
            }
        }
        r = 0xfffd;
    }
    utf8::appendRune(out, r);
    return p;
}

// The width of the well-formed UTF-8 sequence at `p`, or 0 when the byte begins none.
size_t sequenceWidth(const unsigned char* p, const unsigned char* end) {
    auto decoded = utf8::decodeRune(std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p)));
    return utf8::badByte(decoded) ? 0 : decoded.second;
}

}  // namespace

void appendQuoted(std::string& out, std::string_view s) {
    auto* p = reinterpret_cast<const unsigned char*>(s.data());
    auto* end = p + s.size();
    out += '"';
    while (p < end) {
        auto* start = p;
        while (p < end && !kNeedsEscape[*p]) ++p;
        out.append(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
        if (p == end) break;
        unsigned char c = *p;
        if (c < 0x80) {
            out += '\\';
            switch (c) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '\b':
                    out += 'b';
                    break;
                case '\f':
                    out += 'f';
                    break;
                case '\n':
                    out += 'n';
                    break;
                case '\r':
                    out += 'r';
                    break;
                case '\t':
                    out += 't';
                    break;
                default:
                    out += "u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xf];
            }
            ++p;
            continue;
        }
        size_t n = sequenceWidth(p, end);
        if (n == 0) {
            out += "\\ufffd";
            // Skipping a single byte lets a good sequence right after a broken one still be found.
            ++p;
        } else if (n == 3 && c == 0xe2 && p[1] == 0x80 && (p[2] == 0xa8 || p[2] == 0xa9)) {
            out += p[2] == 0xa8 ? "\\u2028" : "\\u2029";
            p += 3;
        } else {
            out.append(reinterpret_cast<const char*>(p), n);
            p += n;
        }
    }
    out += '"';
}

// Appends to `out` without clearing it. The scan stops at the closing quote and not at `end`,
// which only bounds the look-ahead for surrogate pairs and UTF-8 sequences, so the literal must be
// complete.
const char* unquote(const char* p, const char* end, std::string& out) {
    ++p;  // opening quote
    for (;;) {
        const char* start = p;
        while (static_cast<unsigned char>(*p) < 0x80 && *p != '"' && *p != '\\') ++p;
        out.append(start, static_cast<size_t>(p - start));
        char c = *p;
        if (c == '"') return p + 1;
        if (c == '\\') {
            p = unescape(p + 1, end, out);
            continue;
        }
        auto* u = reinterpret_cast<const unsigned char*>(p);
        size_t n = sequenceWidth(u, reinterpret_cast<const unsigned char*>(end));
        if (n == 0) {
            out += kReplacement;
            ++p;
        } else {
            out.append(p, n);
            p += n;
        }
    }
}

// Any byte of 0x80 or more takes the copying path, even in valid UTF-8. `p` moves past the literal
// either way. A view of `scratch` holds only until `scratch` is changed, for instance by the next
// call that uses it.
std::string_view unquoteView(const char*& p, const char* end, std::string& scratch) {
    const char* q = p + 1;
    while (static_cast<unsigned char>(*q) < 0x80 && *q != '"' && *q != '\\') ++q;
    if (*q == '"') {
        std::string_view v(p + 1, static_cast<size_t>(q - p - 1));
        p = q + 1;
        return v;
    }
    scratch.clear();
    p = unquote(p, end, scratch);
    return scratch;
}

}  // namespace platform::json::detail
