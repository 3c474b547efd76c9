// Gateway-router (side-router) mode: the router sits inside an existing LAN with a static
// LAN address, the upstream router as its gateway and DNS server, optionally serving DHCP.
#pragma once

#include "models/guide_network.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// Every address is checked before anything is staged or the fallback uplink is taken
// down; then the LAN is rewritten, committed and applied.
platform::Error SetTransparentGateway(const platform::Context& ctx, const models::GuideGatewayRouterRequest& req);

platform::Error GuidePostGatewayRouter(const platform::Context& ctx, platform::io::Reader& body);

// The LAN's current address, mask, gateway, DNS server and DHCP switch; dhcp6c and
// enableNat are not read back.
models::GuideGatewayRouterRequest GuideGetTransparentGateway();

}  // namespace service
