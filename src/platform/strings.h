// Small text conversions that follow Go's strings and strconv packages, and a text check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform {

// strings.Split: every part between separators, empty ones included; one part when
// `sep` does not occur.
std::vector<std::string_view> split(std::string_view text, char sep);

// `text` without the blanks and tabs at either end.
std::string_view trimBlanks(std::string_view text);

// strconv.Atoi: an optional sign and decimal digits, within 64 bits; fails with
// Go's "strconv.Atoi: parsing "x": invalid syntax" or "...: value out of range".
Result<int64_t> atoi(std::string_view text);

// strconv.ParseInt(text, 10, 64): Atoi's rules, its errors naming "strconv.ParseInt".
Result<int64_t> parseInt(std::string_view text);

// The value strconv.ParseUint(text, 10, bits) returns beside its error: decimal digits only
// (no sign), 0 for a text that is not a number, the largest value of `bits` bits (at most
// 64) for one above it.
uint64_t parseUintValue(std::string_view text, int bits);

// strings.ToUpper for ASCII text: the letters a-z upper-cased, every other byte kept (MAC
// addresses and partition-table names are compared and shown this way).
std::string upperCase(std::string s);

// strings.ReplaceAll(s, "\n", ""): a command's one-line answer without its line feeds.
std::string withoutLineFeeds(std::string s);

// Whether `text` holds a control byte (below 0x20, or DEL): such values are refused before
// they reach configuration files, where a line break would start a new directive.
bool hasControlChar(std::string_view text);

}  // namespace platform
