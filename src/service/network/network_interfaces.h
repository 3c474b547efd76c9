// The logical interfaces with their ports and firewall zones, and the port list.
#pragma once

#include <vector>

#include "models/network_interface.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// Every logical interface but docker and loopback, in the order netifd lists them.
platform::Result<std::vector<models::NetworkInterfaceInfo>> getNetworkInterface(const platform::Context& ctx);

platform::Result<models::NetworkInterfaceStatusResponse> NetworkInterfaceStatus(const platform::Context& ctx);

// The ports in name order, each with the interfaces that use it or its bridge.
platform::Result<models::NetworkPortListResponse> NetworkPortList(const platform::Context& ctx);

// The ports, and the interfaces the page may edit (DHCPv6 ones are left out).
platform::Result<models::NetworkInterfaceGetConfigResponse> NetworkInterfaceGetConfig(const platform::Context& ctx);

}  // namespace service
