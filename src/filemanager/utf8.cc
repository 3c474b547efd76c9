/*
 * Converts between UTF-8 bytes and code points. The lead byte fixes the sequence's width and the
 * range of its second byte; the remaining bytes add six bits each.
 */
#include "filemanager/utf8.h"

namespace filemanager {

Rune decodeRune(std::string_view s) {
    // Width 1 whatever went wrong, so a caller that advances by it retries at the very next byte.
    const Rune bad{kReplacementChar, 1, false};
    auto b = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned c = b(0);
    if (c < 0x80) return {c, 1, true};
    size_t width;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // 0xC0 and 0xC1 could only begin overlong forms, so they are bad, like a stray continuation
    // byte.
    if (c >= 0xC2 && c <= 0xDF) {
        width = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        width = 3;
        if (c == 0xE0) lo = 0xA0;  // no overlong forms
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        width = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return bad;
    }
    // The size test comes first, so a truncated sequence is never read past its end.
    if (s.size() < width || b(1) < lo || b(1) > hi) return bad;
    // Keeps the lead byte's payload bits: E2 82 AC starts with 0x2, then 0x82, then 0x20AC.
    char32_t r = c & (0xFF >> (width + 1));
    for (size_t i = 1; i < width; ++i) {
        if (i > 1 && (b(i) < 0x80 || b(i) > 0xBF)) return bad;
        r = (r << 6) | (b(i) & 0x3F);
    }
    return {r, width, true};
}

// Picks the shortest form by range, without checking for surrogates or an upper limit: 0xE9
// becomes C3 A9.
void appendRune(std::string& out, char32_t r) {
    if (r < 0x80) {
        out += static_cast<char>(r);
    } else if (r < 0x800) {
        out += static_cast<char>(0xC0 | (r >> 6));
        out += static_cast<char>(0x80 | (r & 0x3F));
    } else if (r < 0x10000) {
        out += static_cast<char>(0xE0 | (r >> 12));
        out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (r & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (r >> 18));
        out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (r & 0x3F));
    }
}

}  // namespace filemanager
