// The device list: the LAN's ARP neighbours joined with their vendors, host
// names, current rates, static leases, limits and blocks.
#pragma once

#include <string>
#include <vector>

#include "platform/context.h"
#include "platform/error.h"
#include "service/core/service_backend.h"
#include "service/lan/device_records.h"

namespace service {

// What LuCI knows of one MAC.
struct LuciHostHint {
    std::string name;
    std::vector<std::string> ipaddrs;
    std::vector<std::string> ip6addrs;
};

// The host name of a hint name: all before its last dot ("phone.lan" gives
// "phone"); none without a dot.
std::string hostnameOfHint(const std::string& name);

// The newest rate of a sampler reply, when it holds one.
void applyRate(LANDevice& row, const std::vector<LanHostRet>& reply);

// The device's lease, with the address the device has now.
void applyLease(LANDevice& row, LANStaticAssigned lease);

platform::Result<LANDeviceResponse> GetListDevices(const platform::Context& ctx, ServiceBackend& s);

}  // namespace service

template <>
constexpr auto platform::json::fields<service::LuciHostHint>() {
    using R = service::LuciHostHint;
    return std::tuple{json::field("name", &R::name), json::field("ipaddrs", &R::ipaddrs),
                      json::field("ip6addrs", &R::ip6addrs)};
}
