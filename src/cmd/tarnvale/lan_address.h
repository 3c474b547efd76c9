// `lan` and `showLanIP`: the LAN address from the command line.
#pragma once

#include "platform/flags/app.h"

namespace cmd {

// `lan -ip ADDRESS [-mask MASK]`: prints what it sets, then sets it; the outcome is not
// reported (a bad address changes nothing).
platform::flags::Command lanCommand();

// `showLanIP`: "lanIp= " and the LAN address.
platform::flags::Command showLanIpCommand();

}  // namespace cmd
