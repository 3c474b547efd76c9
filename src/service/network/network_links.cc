/*
 * Runs `ip` for the kernel's links, keeps the physical ports among them and adds what sysfs tells
 * of each: speed, duplex and traffic counters. GetIpInterface supplies the decoded list, isPort
 * filters it, and getPortStatus fills in and sorts the result. A failed listing or decoding ends
 * the call with its error, while an unreadable sysfs file only leaves its own field empty.
 */
#include "service/network/network_links.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "platform/exec/exec.h"
#include "platform/json/reader.h"
#include "platform/router_file.h"
#include "service/core/exists.h"
#include "utils/human.h"
#include "utils/trim.h"

namespace service {
namespace {

// The file's text without line feeds at either end; nothing when it cannot be read.
std::optional<std::string> sysValue(const std::string& name, std::string_view file) {
    auto text = platform::readRouterFile(fmt::format("/sys/class/net/{}/{}", name, file));
    if (!text) return std::nullopt;
    // Sysfs ends its values with a line feed. Left in, it would fail the full-length check in
    // traffic and the comparison of the speed with "-1".
    return std::string(utils::trimByte(*text, '\n'));
}

// "1.5 KiB (12pkts.)"; empty when the byte counter cannot be read.
std::string traffic(const std::string& name, std::string_view direction) {
    auto bytes = sysValue(name, fmt::format("statistics/{}_bytes", direction));
    if (!bytes) return {};
    uint64_t n = 0;
    auto [end, ec] = std::from_chars(bytes->data(), bytes->data() + bytes->size(), n);
    // A counter that is not a number from its first to its last character is shown as 0 bytes.
    if (ec != std::errc() || end != bytes->data() + bytes->size()) n = 0;
    auto packets = sysValue(name, fmt::format("statistics/{}_packets", direction)).value_or("");
    return fmt::format("{} ({}pkts.)", utils::ByteCountBinary(n), packets);
}

// Wireless, bridges, veth pairs and the like are not ports; DSA user ports are.
bool isPort(const IpInterface& link) {
    if (link.IfName.starts_with("wlan")) return false;
    // Plain hardware links carry no kind, so a missing or empty one passes on to the device check.
    if (link.LinkInfo && !link.LinkInfo->Kind.empty() && link.LinkInfo->Kind != "dsa") return false;
    return Exists(fmt::format("/sys/class/net/{}/device/uevent", link.IfName));
}

}  // namespace

platform::Result<std::vector<IpInterface>> GetIpInterface(const platform::Context& ctx) {
    auto r =
        platform::exec::run(ctx, platform::exec::Command::args({"ip", "-pretty", "-detail", "-json", "link", "show"}));
    if (r.error) return platform::fail(r.error);
    std::vector<IpInterface> links;
    if (platform::Error e = platform::json::unmarshal(r.out, links)) return platform::fail(e);
    return links;
}

platform::Result<std::vector<models::NetworkPortInfo>> getPortStatus(const platform::Context& ctx) {
    auto links = GetIpInterface(ctx);
    if (!links) return platform::fail(links.error());
    std::vector<models::NetworkPortInfo> ports;
    for (const auto& link : *links) {
        if (!isPort(link)) continue;
        models::NetworkPortInfo p{
            .LinkState = link.Operstate,
            .MacAddress = link.MacAddress,
            .Master = link.Master,
            .Name = link.IfName,
            .RxPackets = traffic(link.IfName, "rx"),
            .TxPackets = traffic(link.IfName, "tx"),
        };
        // The kernel gives -1 for an unknown speed; that and a failed read both leave LinkSpeed
        // unset.
        if (auto speed = sysValue(link.IfName, "speed"); speed && *speed != "-1") p.LinkSpeed = *speed + " Mbit/s";
        p.Duplex = sysValue(link.IfName, "duplex").value_or("");
        ports.push_back(std::move(p));
    }
    // Names compare byte by byte, so "eth10" comes before "eth2".
    std::sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    return ports;
}

}  // namespace service
