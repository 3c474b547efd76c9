// The console's LAN address change: an address and a mask prompt, then the change itself.
#pragma once

#include <string_view>

#include "platform/error.h"
#include "platform/term/terminal.h"

namespace console {

// Text that parses as an IP address with an IPv4 form, else "IP Invalid".
platform::Error validateIp(std::string_view entry);
// Such text that is also a run of one bits followed by zero bits, else "MASK Invalid".
platform::Error validateMask(std::string_view entry);

// Asks for both and changes the LAN address, printing "OK" or "FAILED" with them; an
// interrupted prompt is returned and changes nothing.
platform::Error promptIpModify(platform::term::Terminal& term);

}  // namespace console
