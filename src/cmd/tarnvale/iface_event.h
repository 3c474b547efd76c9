// `ifaceEvent ACTION INTERFACE`: run on an interface event; tells the service over its unix
// socket. The two words are taken after the last "ifaceEvent" of the whole command line, so a
// flag has to be followed by "ifaceEvent" again.
#pragma once

#include "platform/flags/app.h"

namespace cmd {

platform::flags::Command ifaceEventCommand();

}  // namespace cmd
