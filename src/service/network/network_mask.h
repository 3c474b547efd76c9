// Dotted IPv4 netmasks and prefix lengths, as the setup guide converts them.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace service {

// The prefix length of a dotted mask; 0 when its one bits do not all come first.
// Errors: not four parts, a part that is no decimal number, a part above 255.
platform::Result<int> SubNetMaskToLen(std::string_view mask);

// The dotted mask of `len` leading one bits; lengths are clamped to 0..32.
std::string LenToSubNetMask(int len);

}  // namespace service
