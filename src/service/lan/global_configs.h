// The global LAN-control settings: the LAN's DHCP server, the tags, the
// floating gateway and the global speed limit.
#pragma once

#include <string>
#include <vector>

#include "platform/context.h"
#include "platform/error.h"
#include "service/lan/dhcp_records.h"

namespace service {

// The gateways the page offers: the router ("myself") and, with a next hop,
// its "parent"; or the router and the pool's own gateway.
std::vector<LANDhcpGatewaySel> gatewaySels(const std::string& gateway, const std::string& nexthop);

platform::Result<LANCtrlGlobalConfigResponse> GetGlobalConfigs(const platform::Context& ctx);

}  // namespace service
