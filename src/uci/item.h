// The lexer's output: one keyword, name, value or error with where it ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/utf8.h"

namespace uci {

enum itemType : int {
    itemError = 0,  // a lexing error; the value is the message
    itemBOF,        // never produced
    itemEOF,
    itemPackage,
    itemConfig,
    itemOption,
    itemList,
    itemIdent,   // a section type or an option name
    itemString,  // a section name or a value
};

// The type's display name, as error messages show it.
std::string itemTypeName(itemType t);

struct item {
    itemType typ = itemError;
    std::string_view val;  // points into the lexed text, or at the lexer's error message
    size_t pos = 0;        // byte offset just after the item, or where the error was found

    // "(Type "value" pos)", with long values cut, for error messages.
    std::string String() const;
};

// The lexer reads characters as Go does: a byte that starts no valid sequence
// reads as U+FFFD of length 1.
using platform::utf8::decodeRune;

// The first `n` characters of `s` (a byte that starts no valid sequence counts as one).
std::string_view firstRunes(std::string_view s, size_t n);

}  // namespace uci
