/*
 * Finds the interfaces that hold default routes by walking one dump in its given order.
 * outboundInterfaces fills one slot per address family from the main table; outboundInterface
 * stops at the first match of either family. Results are copies made by fill, so they outlive the
 * dump.
 */
#include "service/core/route_interfaces.h"

#include "service/core/ubus.h"
#include "service/core/ubus_interface.h"

namespace service {
namespace {

constexpr int kMainTable = 254;

platform::Result<ubusNetworkInterfaceDump> dumpInterfaces(const platform::Context& ctx) {
    ubusNetworkInterfaceDump dump;
    if (platform::Error e = UbusCallWithObject(ctx, "network.interface", "dump", dump)) {
        return platform::fail(platform::Error::wrap("获取当前联网接口失败", e));
    }
    return dump;
}

// No table given counts as main: unset and 254 pass, 100 does not.
bool mainTable(const std::optional<int>& table) { return !table || *table == kMainTable; }

DefaultInterface fill(const ubusNetworkInterface& iface, const ubusNetworkInterfaceAddress& addr,
                      const ubusNetworkInterfaceRoute& route) {
    return DefaultInterface{
        .interfaceName = iface.Name,
        .deviceName = iface.Device,
        .ip = addr.Address,
        .dns = iface.DnsServer,
        .mask = addr.Mask,
        .gateway = route.Nexthop,
        .proto = iface.Proto,
        .l3Device = iface.L3Device,
        .upTime = iface.UpTime,
    };
}

// The interface's own IPv6 address, else its address inside the first delegated prefix.
const ubusNetworkInterfaceAddress* ipv6Address(const ubusNetworkInterface& iface) {
    // The pointer leads into `iface`, so it holds only while the dump lives.
    if (!iface.Ipv6.empty()) return &iface.Ipv6.front();
    if (!iface.Ipv6PA.empty() && iface.Ipv6PA.front().LocalAddress) return &*iface.Ipv6PA.front().LocalAddress;
    return nullptr;
}

}  // namespace

platform::Result<DefaultInterfaces> outboundInterfaces(const platform::Context& ctx) {
    auto dump = dumpInterfaces(ctx);
    if (!dump) return platform::fail(dump.error());
    DefaultInterfaces found;
    for (const auto& iface : dump->Interfaces) {
        for (const auto& route : iface.Route) {
            // An empty ip marks the slot as open, so the first match stays. An interface with a
            // default route but no IPv4 address is passed over and the search goes on.
            if (found.ipv4.ip.empty() && mainTable(iface.Ip4Table) && isDefaultRoute4(route) && !iface.Ipv4.empty())
                found.ipv4 = fill(iface, iface.Ipv4.front(), route);
            if (found.ipv6.ip.empty() && mainTable(iface.Ip6Table) && isDefaultRoute6(route)) {
                if (const auto* addr = ipv6Address(iface)) found.ipv6 = fill(iface, *addr, route);
            }
        }
        if (!found.ipv4.ip.empty() && !found.ipv6.ip.empty()) break;
    }
    return found;
}

platform::Result<DefaultInterface> outboundInterface(const platform::Context& ctx) {
    auto dump = dumpInterfaces(ctx);
    if (!dump) return platform::fail(dump.error());
    for (const auto& iface : dump->Interfaces) {
        for (const auto& route : iface.Route) {
            if (isDefaultRoute4(route) && !iface.Ipv4.empty()) return fill(iface, iface.Ipv4.front(), route);
            // Counts only the interface's own IPv6 addresses: one that has just a delegated prefix
            // is skipped here, though outboundInterfaces would take it.
            if (isDefaultRoute6(route) && !iface.Ipv6.empty()) return fill(iface, iface.Ipv6.front(), route);
        }
    }
    // This fallback is a success, not an error; the caller can tell it by its empty ip and
    // gateway.
    return DefaultInterface{.interfaceName = "wan", .deviceName = "eth0"};
}

}  // namespace service
