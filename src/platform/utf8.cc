/*
 * Counts and writes runes; counting steps through the text by the widths decodeRune reports, which
 * are at least 1 while text remains, so the loop ends.
 */
#include "platform/utf8.h"

namespace platform::utf8 {

size_t runeCount(std::string_view s) {
    size_t n = 0;
    while (!s.empty()) {
        s.remove_prefix(decodeRune(s).second);
        ++n;
    }
    return n;
}

void appendRune(std::string& out, char32_t r) {
    // Replaced first, so that the branches below see encodable values.
    if (r > kMaxRune || (r >= 0xD800 && r <= 0xDFFF)) r = kRuneError;
    if (r < 0x80) {
        out += static_cast<char>(r);
    } else if (r < 0x800) {
        out += static_cast<char>(0xC0 | (r >> 6));
        out += static_cast<char>(0x80 | (r & 0x3F));
    } else if (r < 0x10000) {
        // U+25CF, for instance, becomes 0xE2 0x97 0x8F: the top 4 bits, then two groups of 6.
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

}  // namespace platform::utf8
