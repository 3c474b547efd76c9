// The console's two actions on the whole router, each behind a question: opening it to
// access from the WAN side, and the factory reset.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/term/terminal.h"

namespace console {

// The script that opens the router to the WAN side: stops the WAN-drop service and, unless
// the first WAN firewall zone already accepts input, makes it accept and reloads the firewall.
const std::vector<std::string>& wanAccessScript();

// Runs the script on "OK, Continue" and prints "OK" whatever it did; nothing on "NO".
platform::Error promptWanAccess(platform::term::Terminal& term);

// Resets to factory settings and reboots on "YES"; nothing on "NO".
platform::Error promptReset(platform::term::Terminal& term);

}  // namespace console
