/*
 * Makes the router a static host on an existing LAN, with another router as its gateway and DNS
 * server, and reads those settings back. SetTransparentGateway checks the whole request, then
 * stages the DHCP server, the IPv6 switches, the address, the DNS server, the lan6 section and
 * masquerading, and commits them together at the end. Failures of the address, DNS and commit
 * steps are returned; the results of the other batches are dropped, since some of their lines
 * delete options that may be absent.
 */
#include "service/guide/guide_gateway_router.h"

#include "service/core/request_body.h"
#include "service/guide/guide_addresses.h"
#include "service/guide/guide_errors.h"
#include "service/guide/guide_interface_staging.h"
#include "service/guide/guide_lan_switches.h"
#include "service/guide/guide_network_reads.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/uci_batch.h"

namespace service {
namespace {

// Switching off only sets `ignore` and keeps the stored pool. Switching on removes `ignore`, whose
// absence isLanDHCPServerEnabled reads as enabled, and writes a fixed pool over the stored one.
std::vector<std::string> lanDhcpLines(bool enable) {
    if (!enable) return {"uci set dhcp.lan.ignore=1"};
    return {"uci del dhcp.lan.ignore", "uci set dhcp.lan.dhcpv4=server", "uci set dhcp.lan.start=100",
            "uci set dhcp.lan.limit=150", "uci set dhcp.lan.leasetime=12h"};
}

// The upstream router announces IPv6; the LAN stops doing so itself.
const std::vector<std::string> kLanIpv6Off = {"ifdown planb",
                                              "uci del dhcp.lan.ndp",
                                              "uci del dhcp.lan.dhcpv6",
                                              "uci del dhcp.lan.ra",
                                              "uci del dhcp.lan.ra_slaac",
                                              "uci del dhcp.lan.ra_flags",
                                              "uci add_list dhcp.lan.ra_flags=none"};

// The lines between the first and `EOF` are input to a single `uci batch`, so they carry no `uci`
// prefix and only batch commands may be added among them.
const std::vector<std::string> kLan6Client = {"uci -q batch <<-EOF >/dev/null",
                                              "set network.lan6=interface",
                                              "set network.lan6.proto=dhcpv6",
                                              "set network.lan6.device=@lan",
                                              "EOF",
                                              ""};

}  // namespace

platform::Error SetTransparentGateway(const platform::Context& ctx, const models::GuideGatewayRouterRequest& req) {
    // The gateway is mandatory in this mode, so it is tested here; checkInterfaceSetting would
    // accept an empty one and keep the stored gateway.
    if (req.Gateway.empty() || req.StaticDnsIp.empty() || req.StaticLanIp.empty() || req.SubnetMask.empty())
        return platform::Error(kMissingParams);
    // Both checks must stay above the batches: `ifdown planb` in kLanIpv6Off acts at once and does
    // not wait for the commit.
    auto setting = checkInterfaceSetting("static", req.StaticLanIp, req.SubnetMask, req.Gateway);
    if (!setting) return setting.error();
    auto dns = canonicalDnsServers({req.StaticDnsIp});
    if (!dns) return dns.error();

    (void)utils::BatchRun(ctx, lanDhcpLines(req.EnableDhcp), 0);
    (void)utils::BatchRun(ctx, kLanIpv6Off, 0);
    if (platform::Error e = uciSetInterfaceWithoutCommit(ctx, "lan", *setting)) return e;
    if (platform::Error e = uciSetDNSWithoutCommit(ctx, "lan", "manual", *dns)) return e;
    (void)utils::BatchRun(ctx, req.Dhcp6c ? kLan6Client : std::vector<std::string>{"uci -q delete network.lan6"}, 0);
    // The dhcp package is committed in either case, because the batches above stage changes in it
    // even when the DHCP server is switched off.
    bool firewall = uciSetLanMasq(ctx, req.EnableNat);
    return utils::UciCommitAndApplyChecked(ctx, commitPackages(firewall, true));
}

platform::Error GuidePostGatewayRouter(const platform::Context& ctx, platform::io::Reader& body) {
    models::GuideGatewayRouterRequest req;
    if (platform::Error e = getBody(req, body)) return e;
    return SetTransparentGateway(ctx, req);
}

models::GuideGatewayRouterRequest GuideGetTransparentGateway() {
    // This call reloads `network` before the gateway and DNS values are read from it below.
    IPAndMask lan = uciGetIPAndMask("lan");
    return models::GuideGatewayRouterRequest{
        .EnableDhcp = isLanDHCPServerEnabled(),
        .Gateway = uci::GetLast("network", "lan", "gateway").value_or(""),
        .StaticDnsIp = uci::GetLast("network", "lan", "dns").value_or(""),
        .StaticLanIp = lan.ip,
        .SubnetMask = lan.mask,
    };
}

}  // namespace service
