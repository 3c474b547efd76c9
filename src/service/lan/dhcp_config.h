// The writes of the LAN's DHCP side: the user's tags, and the DHCP server's
// switch and default gateway on the LAN.
#pragma once

#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// Adds, modifies or deletes a user tag; modifying or deleting one also removes
// the static leases that used it.
platform::Error DhcpTagsConfig(const platform::Context& ctx, platform::io::Reader& body);

// Switches the LAN's DHCP server, and sets the gateway and DNS server it hands out.
platform::Error DhcpGatewayConfig(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
