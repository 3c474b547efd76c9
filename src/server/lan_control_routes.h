#pragma once

#include "server/route_helpers.h"

namespace server {

// The LAN-control rows (devices, their speeds and limits, DHCP tags and
// gateways, static leases, the floating gateway); registered after every group.
void lanControlRouterInit(Registrar& r);

}  // namespace server
