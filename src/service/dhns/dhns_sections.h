// The interface sections of package network as the namespace-access controller sees them:
// only dhcp and static sections with an IPv4 address, and whether ubus reports them up.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/context.h"
#include "platform/error.h"
#include "platform/net/ip.h"

namespace service {

struct NetworkSecInfo {
    std::string sec;
    std::string device;
    std::string proto;
    std::string gateway;  // empty when absent
    // The section's own address (not its network) with its mask, both in the 4-byte form.
    platform::net::IPNet ipnet;
    bool up = false;
};

// The first IPv4 address of a device with its mask (utils::GetInterfaceIpv4 on the router).
using InterfaceIpv4 = std::function<platform::Result<platform::net::IPNet>(const std::string&)>;

// Every interface section but loopback that has a device and a proto, and an address: the
// device's for proto dhcp, option ipaddr (with "/N" or option netmask) for proto static.
// Sections of any other proto are left out. Reads the store as loaded.
std::map<std::string, NetworkSecInfo> dhnsGetNetSections(const InterfaceIpv4& interfaceIpv4);

// The LAN takes its address from another router: proto dhcp, or static with a gateway.
bool lanIsClient(const NetworkSecInfo& lan);

// Whether `ip` lies in the network of `net` (IPv4 only; anything else lies nowhere).
bool netContains(const platform::net::IPNet& net, const platform::net::IP& ip);

// ubus's network.interface status of `sec` says up; any failure counts as down.
bool getIfaceStatus(const platform::Context& ctx, const std::string& sec);

}  // namespace service
