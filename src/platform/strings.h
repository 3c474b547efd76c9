// Small text conversions that follow Go's strings and strconv packages.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform {

// strings.Split: every part between separators, empty ones included; one part when
// `sep` does not occur.
std::vector<std::string_view> split(std::string_view text, char sep);

// strconv.Atoi: an optional sign and decimal digits, within 64 bits; fails with
// Go's "strconv.Atoi: parsing "x": invalid syntax" or "...: value out of range".
Result<int64_t> atoi(std::string_view text);

// strconv.ParseInt(text, 10, 64): Atoi's rules, its errors naming "strconv.ParseInt".
Result<int64_t> parseInt(std::string_view text);

}  // namespace platform
