/*
 * Builds a quoted string in one pass over the text, always working on what is left at its front.
 * ASCII bytes are handled one at a time by the switch; anything from 0x80 up is decoded as a UTF-8
 * character, which printable() then sorts into kept or escaped. Each branch removes exactly the
 * bytes it has written out, which is what ends the loop. Empty text gives just the two quotes.
 */
#include "platform/go_quote.h"

#include <fmt/format.h>

#include <cstdint>

#include "platform/utf8.h"

namespace platform {
namespace {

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
    // The last two code points of every plane are non-characters: 0x1FFFF & 0xFFFE is 0xFFFE, so
    // U+1FFFF is caught here without a table entry.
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
                    // The control bytes without a short form, such as ESC, which becomes \x1b.
                    if (c < 0x20 || c == 0x7F) {
                        out += fmt::format("\\x{:02x}", c);
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            continue;
        }
        auto [rune, size] = utf8::decodeRune(text);
        if (utf8::badByte({rune, size})) {
            // Only the one byte is dropped, so decoding starts afresh at the next: the bytes C3 28
            // give \xc3 followed by a plain "(".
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
