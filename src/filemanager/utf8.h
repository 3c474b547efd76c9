// UTF-8 decoding with the standard library's notion of invalid input: each
// byte that begins no well-formed sequence is one error of width 1.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace filemanager {

constexpr char32_t kReplacementChar = 0xFFFD;

struct Rune {
    char32_t value;  // kReplacementChar for a bad byte
    size_t width;    // bytes consumed, 1 for a bad byte
    bool valid;
};

// The rune at the start of non-empty `s`.
Rune decodeRune(std::string_view s);
void appendRune(std::string& out, char32_t r);

}  // namespace filemanager
