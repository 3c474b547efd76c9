// UTF-8 as Go's unicode/utf8 reads and writes it. A byte that begins no
// well-formed sequence (an overlong form, a surrogate, a value above U+10FFFF,
// a sequence cut short) is one error of width 1; callers step over it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace platform::utf8 {

inline constexpr char32_t kRuneError = 0xFFFD;
inline constexpr char32_t kMaxRune = 0x10FFFF;

// The rune at the start of `s` and its width in bytes: (kRuneError, 1) for a bad
// byte, (kRuneError, 0) for an empty `s`. Inline: the JSON and UCI readers call it
// for every byte above ASCII.
inline std::pair<char32_t, size_t> decodeRune(std::string_view s) {
    if (s.empty()) return {kRuneError, 0};
    auto b = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(0);
    if (c < 0x80) return {c, 1};
    size_t width;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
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
        return {kRuneError, 1};
    }
    if (s.size() < width || b(1) < lo || b(1) > hi) return {kRuneError, 1};
    char32_t r = c & (0xFF >> (width + 1));
    for (size_t i = 1; i < width; ++i) {
        if (i > 1 && (b(i) & 0xC0) != 0x80) return {kRuneError, 1};
        r = (r << 6) | (b(i) & 0x3F);
    }
    return {r, width};
}

// Whether a result of decodeRune is a bad byte rather than a rune (an encoded
// U+FFFD in the input is a rune of width 3).
inline bool badByte(std::pair<char32_t, size_t> decoded) { return decoded.first == kRuneError && decoded.second == 1; }

// The number of runes in `s`, each bad byte counting as one.
size_t runeCount(std::string_view s);

// Appends the encoding of `r`; a surrogate or a value above kMaxRune is written
// as U+FFFD.
void appendRune(std::string& out, char32_t r);

}  // namespace platform::utf8
