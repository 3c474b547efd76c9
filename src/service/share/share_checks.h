// Checks that every sharing request value passes before it reaches a command, a
// `uci` line or the generated smb.conf.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace service {

inline constexpr const char* kShareParamMissing = "param missing";
inline constexpr const char* kShareInvalidParams = "invalid params";

// Whether any value holds a control character (below 0x20, or DEL). A line feed or a
// carriage return would start a new directive in smb.conf and a NUL would cut the value
// short, so such values are refused whole.
bool anyControlChar(std::initializer_list<std::string_view> values);

// One word of a `uci batch` line for a value that anyControlChar has passed.
std::string uciWord(std::string_view checked);

// "^[a-z][a-z0-9_-]*$": the names of share users and shares.
bool isLowerName(std::string_view name);

// Whether the first byte, read as a Latin-1 character, is a lower-case letter: a to z,
// µ, ß to ö and ø to ÿ. An empty text has none.
bool beginsWithLatin1Lower(std::string_view text);

}  // namespace service
