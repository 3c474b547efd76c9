/*
 * Shows and changes how the router's wan interface gets its address, gateway and DNS servers.
 * Reading starts from the stored network options and turns to the live interface state when a DHCP
 * interface has no stored address. Writing checks the whole request first, then stages the
 * interface, stages the DNS servers and commits, in that order. An error at one step returns
 * before the next, so the commit is reached with both parts staged.
 */
#include "service/guide/guide_client_mode.h"

#include "service/core/request_body.h"
#include "service/core/ubus.h"
#include "service/core/ubus_interface.h"
#include "service/guide/guide_addresses.h"
#include "service/guide/guide_errors.h"
#include "service/guide/guide_interface_staging.h"
#include "service/guide/guide_lan_switches.h"
#include "service/guide/guide_network_reads.h"
#include "service/network/network_mask.h"
#include "uci/tree.h"

namespace service {
namespace {

// The address, mask and (unless one is stored) default gateway the DHCP client holds now.
void fillFromLease(const platform::Context& ctx, models::GuideClientModeResponseResult& result) {
    ubusNetworkInterface status;
    // If the call fails or the interface holds no IPv4 address, the result stays as the stored
    // options left it.
    if (UbusCallWithObject(ctx, "network.interface.wan", "status", status) || status.Ipv4.empty()) return;
    result.StaticIp = status.Ipv4.front().Address;
    // The status gives a prefix length and the reply wants dotted form: 24 becomes 255.255.255.0.
    result.SubnetMask = LenToSubNetMask(status.Ipv4.front().Mask);
    if (!result.Gateway.empty()) return;
    // The first IPv4 default route in the list wins; with none, the gateway stays empty.
    for (const auto& route : status.Route) {
        if (isDefaultRoute4(route)) {
            result.Gateway = route.Nexthop;
            return;
        }
    }
}

}  // namespace

platform::Result<models::GuideClientModeResponse> GuideGetDhcpClient(const platform::Context& ctx) {
    IPAndMask wan = uciGetIPAndMask("wan");
    // A router without a wan interface gets a normal reply carrying an error text and code, not a
    // failed Result.
    if (!IsWanPresent()) return models::GuideClientModeResponse{.Error = kWanNotExists, .Success = kCodeWanNotExists};
    models::GuideClientModeResponseResult result{.StaticIp = wan.ip, .SubnetMask = wan.mask};
    result.WanProto = uci::GetLast("network", "wan", "proto").value_or("");
    result.Gateway = uci::GetLast("network", "wan", "gateway").value_or("");
    // A stored address takes precedence over the lease, and for other protocols the stored values
    // are shown even when empty.
    if (result.StaticIp.empty() && result.WanProto == "dhcp") fillFromLease(ctx, result);
    DNSClient dns = uciGetNetDNSClient("wan");
    result.DnsProto = dns.proto;
    result.ManualDnsIp = std::move(dns.servers);
    return models::GuideClientModeResponse{.Result = std::move(result)};
}

// Gives true once the change is committed, false for a static set-up with automatic DNS, which
// changes nothing, and an error for a refused request or a failed step.
platform::Result<bool> GuidePostDhcpClient(const platform::Context& ctx, platform::io::Reader& body) {
    models::GuideClientModeRequest req;
    if (platform::Error e = getBody(req, body)) return platform::fail(e);
    if (req.WanProto != "static" && req.WanProto != "dhcp") return platform::fail("WanProto should be static or dhcp");
    if (req.WanProto == "static") {
        if (req.Gateway.empty() || req.SubnetMask.empty()) return platform::fail("gateway or netmask missing");
        if (req.DnsProto == "auto") return false;
    }
    if (req.DnsProto == "manual" && req.ManualDnsIp.empty()) return platform::fail(" DNS IP missing ");
    if (req.DnsProto != "manual" && req.DnsProto != "auto") return platform::fail("incorrect DNSProto");
    // The result carries the checked values, and these, not the request's own text, are staged
    // below.
    auto setting = checkInterfaceSetting(req.WanProto, req.StaticIp, req.SubnetMask, req.Gateway);
    if (!setting) return platform::fail(setting.error());
    // Stays empty for "auto"; the DNS step receives the mode along with it.
    std::vector<std::string> servers;
    if (req.DnsProto == "manual") {
        auto checked = canonicalDnsServers(req.ManualDnsIp);
        if (!checked) return platform::fail(checked.error());
        servers = std::move(*checked);
    }

    // Staging begins here, so a new check on the request belongs above this line.
    if (platform::Error e = uciSetInterfaceWithoutCommit(ctx, "wan", *setting)) return platform::fail(e);
    if (platform::Error e = uciSetDNSWithoutCommit(ctx, "wan", req.DnsProto, servers)) return platform::fail(e);
    if (platform::Error e = commitWanMode(ctx, req.EnableLanDhcp)) return platform::fail(e);
    return true;
}

}  // namespace service
