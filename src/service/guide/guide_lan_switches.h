// The LAN's switches around a WAN or gateway-router change: masquerading of the
// LAN firewall zone and the LAN's DHCP server. The setters stage only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/context.h"
#include "platform/error.h"

namespace service {

// The section of the first firewall zone whose name is `name` ("@zone[N]" when unnamed); empty when none.
std::string uciGetFirewallZoneByName(std::string_view name);

// Stages masquerading of the zone named "lan" on ("1") or off (empty). False, and nothing
// run, when there is no such zone: the caller then leaves firewall out of its commit.
bool uciSetLanMasq(const platform::Context& ctx, bool enable);

// Stages the LAN's DHCPv4, DHCPv6 and RA servers on; the pool and lease time get their
// defaults (100, 150, 12h) unless the stored ones are there.
void enabledLanDHCPServer(const platform::Context& ctx);

// False only when dhcp.lan.ignore is "1".
bool isLanDHCPServerEnabled();

// The packages to commit, in order: firewall and dhcp when they were staged, then network.
std::vector<std::string> commitPackages(bool firewall, bool dhcp);

// What a change of the WAN's mode does to the LAN: no IPv6 client on it, no masquerading,
// its DHCP server on when asked; then everything is committed and applied.
platform::Error commitWanMode(const platform::Context& ctx, bool enableLanDhcp);

}  // namespace service
