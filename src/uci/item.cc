#include "uci/item.h"

#include <fmt/format.h>

#include "platform/go_quote.h"

namespace uci {
namespace {

constexpr char32_t runeError = 0xFFFD;

bool isCont(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string itemTypeName(itemType t) {
    static constexpr const char* names[] = {"Error",  "BOF",  "EOF",   "Package", "Config",
                                            "Option", "List", "Ident", "String"};
    if (t >= 0 && static_cast<size_t>(t) < std::size(names)) return names[t];
    return fmt::format("%itemType({})", static_cast<int>(t));
}

std::string item::String() const {
    if (typ != itemError && val.size() > 25)
        return fmt::format("({} {}... {})", itemTypeName(typ), platform::goQuote(firstRunes(val, 25)), pos);
    return fmt::format("({} {} {})", itemTypeName(typ), platform::goQuote(val), pos);
}

std::pair<char32_t, size_t> decodeRune(std::string_view s) {
    if (s.empty()) return {runeError, 0};
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(0);
    if (c < 0x80) return {c, 1};
    size_t n;
    char32_t r;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, r = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, r = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;  // overlong
        if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, r = c & 0x07;
        if (c == 0xF0) lo = 0x90;  // overlong
        if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return {runeError, 1};
    }
    if (s.size() < n || b(1) < lo || b(1) > hi) return {runeError, 1};
    for (size_t i = 1; i < n; ++i) {
        if (!isCont(b(i))) return {runeError, 1};
        r = (r << 6) | (b(i) & 0x3F);
    }
    return {r, n};
}

std::string_view firstRunes(std::string_view s, size_t n) {
    size_t end = 0;
    for (; end < s.size() && n > 0; --n) end += decodeRune(s.substr(end)).second;
    return s.substr(0, end);
}

}  // namespace uci
