// The DHCP tags of the LAN: the ones the system derives from the LAN's state
// (the router, its upstream gateway, the floating gateway) and the user's own
// `tag` sections of dhcp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/context.h"
#include "service/core/lan_status.h"
#include "service/lan/dhcp_records.h"

namespace service {

// "t_auto_" and the IPv4 address as one lower-case hex number; empty for
// anything but an IPv4 address.
std::string ipToDhcpTag(std::string_view address);
inline constexpr std::string_view kAutoTagPrefix = "t_auto_";
bool isAutoTagName(std::string_view name);

// The system's tag for `address`: the device gets it as router and DNS server.
LANCtrlDhcpTagInfo autoTag(const std::string& title, const std::string& address);

// The LAN pool's gateway: the value of the first "3,X" option whose X is not
// the router's own address (X may be empty).
std::string lanPoolGateway(const std::vector<std::string>& options, const std::string& lanAddr);

// The tags the LAN's situation gives: the router alone while its DHCP server
// is off or it has no default route on the LAN; else "default" for the pool's
// gateway and "myself" for the router; else the router and its "parent".
std::vector<LANCtrlDhcpTagInfo> baseTags(const ubusLanStatus& lan, const std::string& gateway, bool ignored);

struct DhcpOfLAN {
    std::vector<LANCtrlDhcpTagInfo> tags;
    std::string gateway;   // of the LAN pool
    bool ignored = false;  // the LAN's DHCP server is off
};

// The tag list from the loaded dhcp and drifthost packages: base tags, the
// floating gateway's, then the user's `tag` sections not listed yet.
DhcpOfLAN getDhcpOfLAN(const ubusLanStatus& lan);

// Same length and equal after sorting `b`; `a` is given sorted.
bool compareDhcpOption(const std::vector<std::string>& a, std::vector<std::string> b);

// Writes the system's tags (all but "default") that dhcp lacks or holds with
// other options, uncommitted; true when there were such tags.
bool UpdateAutoCreatedTags(const platform::Context& ctx, const std::vector<LANCtrlDhcpTagInfo>& tags);

}  // namespace service
