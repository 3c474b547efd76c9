/*
 * Renders lexer items for error messages, shortening long text by whole characters.
 */
#include "uci/item.h"

#include <fmt/format.h>

#include "platform/go_quote.h"

namespace uci {

std::string itemTypeName(itemType t) {
    // Indexed by the enum's value, so the order must follow itemType.
    static constexpr const char* names[] = {"Error",  "BOF",  "EOF",   "Package", "Config",
                                            "Option", "List", "Ident", "String"};
    if (t >= 0 && static_cast<size_t>(t) < std::size(names)) return names[t];
    return fmt::format("%itemType({})", static_cast<int>(t));
}

std::string item::String() const {
    // The test counts bytes, the cut counts characters; lexing errors are shown in full.
    if (typ != itemError && val.size() > 25)
        return fmt::format("({} {}... {})", itemTypeName(typ), platform::goQuote(firstRunes(val, 25)), pos);
    return fmt::format("({} {} {})", itemTypeName(typ), platform::goQuote(val), pos);
}

std::string_view firstRunes(std::string_view s, size_t n) {
    size_t end = 0;
    // Each step adds a whole sequence's length, so "é" moves `end` by 2.
    for (; end < s.size() && n > 0; --n) end += decodeRune(s.substr(end)).second;
    return s.substr(0, end);
}

}  // namespace uci
