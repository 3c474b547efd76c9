// The guest network a guest Wi-Fi interface joins: bridge and interface, DHCP pool and
// firewall zone. Made once, and never removed when a guest interface is switched off.
#pragma once

#include <string>
#include <vector>

#include "platform/context.h"

namespace service {

// `lines` with the commands that make each missing part appended, in the order network, DHCP,
// firewall. A part is missing when its probe fails or answers another word.
std::vector<std::string> guestNetworkCommand(const platform::Context& ctx, std::vector<std::string> lines);
std::vector<std::string> enableGuestDhcpCommand(const platform::Context& ctx, std::vector<std::string> lines);
std::vector<std::string> enableGuestFirewallCommand(const platform::Context& ctx, std::vector<std::string> lines);

}  // namespace service
