// The only ways a value from outside reaches shell text or a `uci batch` line.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

// One shell word that bash reads back as exactly `word`, whatever it holds.
std::string shellQuote(std::string_view word);

// One word of a `uci batch` line. A line break cannot be carried inside a
// batch line, and bash drops a NUL, so such values are refused.
Result<std::string> uciQuote(std::string_view word);

}  // namespace platform
