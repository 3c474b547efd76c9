#include "platform/go_quote.h"

#include <fmt/format.h>

#include <cstdint>

namespace platform {
namespace {

// Decodes one UTF-8 sequence at the start of `s`; returns its length, or 0 when
// the bytes are not a valid, shortest-form encoding of a Unicode scalar value.
size_t decodeRune(std::string_view s, char32_t& rune) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(0);
    size_t size = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (size == 0 || s.size() < size) return 0;
    char32_t r = lead & (0x7F >> size);
    for (size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        r = (r << 6) | (byte(i) & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (r < kMinimum[size] || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return 0;
    rune = r;
    return size;
}

// Characters outside ASCII that Go does not print as they are: controls,
// spaces other than U+0020, line and paragraph separators, the common format
// characters, private use and non-characters.
bool printable(char32_t r) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kHidden[] = {
        {0x80, 0xA0},     {0xAD, 0xAD},     {0x600, 0x605},   {0x61C, 0x61C},   {0x6DD, 0x6DD},   {0x70F, 0x70F},
        {0x1680, 0x1680}, {0x180E, 0x180E}, {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x2064}, {0x2066, 0x206F},
        {0x3000, 0x3000}, {0xE000, 0xF8FF}, {0xFDD0, 0xFDEF}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xF0000, 0x10FFFF},
    };
    if ((r & 0xFFFE) == 0xFFFE) return false;
    for (const Range& range : kHidden) {
        if (r >= range.first && r <= range.last) return false;
    }
    return true;
}

}  // namespace

std::string goQuote(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        auto c = static_cast<unsigned char>(text[0]);
        if (c < 0x80) {
            text.remove_prefix(1);
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\a':
                    out += "\\a";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\v':
                    out += "\\v";
                    break;
                default:
                    if (c < 0x20 || c == 0x7F) {
                        out += fmt::format("\\x{:02x}", c);
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            continue;
        }
        char32_t rune = 0;
        size_t size = decodeRune(text, rune);
        if (size == 0) {
            out += fmt::format("\\x{:02x}", c);
            text.remove_prefix(1);
            continue;
        }
        if (printable(rune)) {
            out += text.substr(0, size);
        } else if (rune < 0x10000) {
            out += fmt::format("\\u{:04x}", static_cast<uint32_t>(rune));
        } else {
            out += fmt::format("\\U{:08x}", static_cast<uint32_t>(rune));
        }
        text.remove_prefix(size);
    }
    out += '"';
    return out;
}

}  // namespace platform
