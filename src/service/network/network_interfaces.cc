/*
 * Describes the router's interfaces by joining three sources: the ubus interface dump, the port
 * list and the firewall zones. getNetworkInterface does the join, and the status and configuration
 * replies are built on it; NetworkPortList goes the other way and gives each port the interfaces
 * that use it. A failed port list or dump fails the request, while an interface without a zone
 * just keeps its zone field unset.
 */
#include "service/network/network_interfaces.h"

#include <algorithm>
#include <map>

#include "service/core/ubus.h"
#include "service/network/network_links.h"
#include "uci/tree.h"

namespace service {
namespace {

using platform::json::Value;

// The text at `key` of an object; empty when missing or not a text.
std::string text(const Value& v, std::string_view key) {
    // if_object gives null for anything but an object, so callers may pass any JSON value without
    // checking it first.
    const auto* obj = v.if_object();
    if (!obj) return {};
    const auto* at = obj->if_contains(key);
    if (!at || !at->is_string()) return {};
    return std::string(at->get_string());
}

// The "address" of the first element of the list at `key`.
std::string firstAddress(const Value& v, std::string_view key) {
    const auto* obj = v.if_object();
    const auto* list = obj ? obj->if_contains(key) : nullptr;
    // The emptiness check matters because front() on an empty array is undefined. An interface
    // without addresses has such a list and yields an empty text.
    if (!list || !list->is_array() || list->get_array().empty()) return {};
    return text(list->get_array().front(), "address");
}

// The interfaces of `network.interface dump` but docker and loopback.
platform::Result<std::vector<Value>> dumpInterfaces(const platform::Context& ctx) {
    auto dump = UbusCall(ctx, "network.interface", "dump");
    if (!dump) return platform::fail(platform::Error::wrap("获取网络接口失败", dump.error()));
    std::vector<Value> out;
    const auto* obj = dump->if_object();
    const auto* list = obj ? obj->if_contains("interface") : nullptr;
    // Only a failed call is an error; a reply without an interface list counts as no interfaces.
    if (!list || !list->is_array()) return out;
    for (const auto& iface : list->get_array()) {
        std::string name = text(iface, "interface");
        if (name != "docker" && name != "loopback") out.push_back(iface);
    }
    return out;
}

// The zone each interface sits in: the last zone that lists it wins.
std::map<std::string, std::string> firewallZones() {
    std::map<std::string, std::string> zoneOf;
    (void)uci::LoadConfig("firewall", true);
    // A zone without a name still claims its interfaces, with an empty zone name.
    for (const auto& zone : uci::GetSections("firewall", "zone").value_or(std::vector<std::string>{})) {
        std::string name = uci::GetLast("firewall", zone, "name").value_or("");
        for (const auto& iface : uci::Get("firewall", zone, "network").value_or(std::vector<std::string>{}))
            zoneOf[iface] = name;
    }
    return zoneOf;
}

// The ports of an interface's device: those enslaved to it (a bridge), else the device itself.
void attachPorts(models::NetworkInterfaceInfo& info, const std::vector<models::NetworkPortInfo>& ports) {
    // Without this return, an interface that has no device would match every port whose master is
    // empty.
    if (info.PortName.empty()) return;
    for (const auto& p : ports) {
        if (p.Master == info.PortName) info.Ports.push_back(p);
    }
    // The fallback runs only when nothing is enslaved. For an interface on br-lan with lan1 and
    // lan2 enslaved, the ports are lan1 and lan2, not the bridge; for one on a plain eth0 the port
    // is eth0 itself.
    if (info.Ports.empty()) {
        auto it = std::find_if(ports.begin(), ports.end(), [&](const auto& p) { return p.Name == info.PortName; });
        if (it != ports.end()) info.Ports.push_back(*it);
    }
    // The optional name list stays unset, rather than empty, when no port was found.
    if (info.Ports.empty()) return;
    info.DeviceNames.emplace();
    for (const auto& p : info.Ports) info.DeviceNames->push_back(p.Name);
}

}  // namespace

platform::Result<std::vector<models::NetworkInterfaceInfo>> getNetworkInterface(const platform::Context& ctx) {
    auto ports = getPortStatus(ctx);
    if (!ports) return platform::fail(ports.error());
    // Read once before the loop, as building the map reloads the firewall package.
    auto zoneOf = firewallZones();
    auto dump = dumpInterfaces(ctx);
    if (!dump) return platform::fail(dump.error());
    std::vector<models::NetworkInterfaceInfo> out;
    for (const auto& iface : *dump) {
        models::NetworkInterfaceInfo info{
            .Ipv4Addr = firstAddress(iface, "ipv4-address"),
            .Ipv6Addr = firstAddress(iface, "ipv6-address"),
            .Name = text(iface, "interface"),
            .PortName = text(iface, "device"),
            .Proto = text(iface, "proto"),
        };
        // This must follow the filling of PortName, which is what the ports are matched against.
        attachPorts(info, *ports);
        if (auto zone = zoneOf.find(info.Name); zone != zoneOf.end()) info.FirewallType = zone->second;
        out.push_back(std::move(info));
    }
    return out;
}

platform::Result<models::NetworkInterfaceStatusResponse> NetworkInterfaceStatus(const platform::Context& ctx) {
    auto interfaces = getNetworkInterface(ctx);
    if (!interfaces) return platform::fail(interfaces.error());
    return models::NetworkInterfaceStatusResponse{
        .Result = models::NetworkInterfaceStatusResponseResult{std::move(*interfaces)}};
}

platform::Result<models::NetworkPortListResponse> NetworkPortList(const platform::Context& ctx) {
    auto ports = getPortStatus(ctx);
    if (!ports) return platform::fail(ports.error());
    auto dump = dumpInterfaces(ctx);
    if (!dump) return platform::fail(dump.error());
    for (const auto& iface : *dump) {
        std::string device = text(iface, "device");
        // An empty device would match every port without a master.
        if (device.empty()) continue;
        for (auto& p : *ports) {
            // Unlike attachPorts, this marks the bridge as well as its members: an interface "lan"
            // on br-lan is added to lan1 and, if it is in the port list, to br-lan too.
            if (p.Name == device || p.Master == device) {
                // The list is created on the first match, so unused ports leave it unset. If wan
                // and wan6 both run on eth0, that port gets both names in the order of the dump.
                if (!p.InterfaceNames) p.InterfaceNames.emplace();
                p.InterfaceNames->push_back(text(iface, "interface"));
            }
        }
    }
    return models::NetworkPortListResponse{.Result = models::NetworkPortListResponseResult{std::move(*ports)}};
}

platform::Result<models::NetworkInterfaceGetConfigResponse> NetworkInterfaceGetConfig(const platform::Context& ctx) {
    auto devices = getPortStatus(ctx);
    if (!devices) return platform::fail(devices.error());
    auto interfaces = getNetworkInterface(ctx);
    if (!interfaces) return platform::fail(interfaces.error());
    // The ports are moved out here, so devices must not be read afterwards. They include ports
    // that no interface uses.
    models::NetworkInterfaceGetConfigResponseResult result{.Devices = std::move(*devices)};
    for (auto& iface : *interfaces) {
        // NetworkInterfacePostConfig deletes the interfaces of this list that a request leaves
        // out. Skipping dhcpv6 here therefore also keeps such interfaces from being deleted there.
        if (iface.Proto == "dhcpv6") continue;
        // With no interface left to list, the optional stays unset, so callers need a fallback
        // before they iterate over it.
        if (!result.Interfaces) result.Interfaces.emplace();
        result.Interfaces->push_back(std::move(iface));
    }
    return models::NetworkInterfaceGetConfigResponse{.Result = std::move(result)};
}

}  // namespace service
