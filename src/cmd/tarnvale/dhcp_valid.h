// `dhcpValid`: run from the DHCP probe's event script with the lease in the environment (ip,
// router, subnet, dns); reports it to the service over its unix socket.
#pragma once

#include "platform/flags/app.h"

namespace cmd {

platform::flags::Command dhcpValidCommand();

}  // namespace cmd
