// JSON strings: Go's escaping on the way out, Go's unquoting on the way in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::json::detail {

// `s` as a quoted JSON string: <, >, &, U+2028 and U+2029 escaped, each byte
// of invalid UTF-8 written as \ufffd, control bytes as \n or \u00XX.
void appendQuoted(std::string& out, std::string_view s);

// Reads the string literal that starts at the quote `p` (in text already known to be
// valid JSON) into `out`; returns the position after the closing quote. Invalid UTF-8
// and unpaired surrogates become U+FFFD.
const char* unquote(const char* p, const char* end, std::string& out);

// Like unquote, but returns a view into the input when the literal needs no
// change, else a view of `scratch`.
std::string_view unquoteView(const char*& p, const char* end, std::string& scratch);

}  // namespace platform::json::detail
