/*
 * Reads and changes the DNS servers of the interface that carries the default route. Both
 * operations resolve that interface through dnsInterface; the read then looks at its stored server
 * list, while the write stages a new list through uciSetDNSWithoutCommit and ends with one commit
 * of `network`. The request's mode and servers are checked before the interface is looked up, and
 * staging comes last, so a request refused by a check leaves the configuration as it was.
 */
#include "service/guide/guide_dns.h"

#include "service/core/request_body.h"
#include "service/core/route_interfaces.h"
#include "service/core/ubus.h"
#include "service/core/ubus_interface.h"
#include "service/guide/guide_addresses.h"
#include "service/guide/guide_errors.h"
#include "service/guide/guide_interface_staging.h"
#include "uci/tree.h"
#include "utils/uci_batch.h"

namespace service {
namespace {

// The interface of the default route, fit to stand in a UCI path.
platform::Result<std::string> dnsInterface(const platform::Context& ctx) {
    auto outbound = outboundInterface(ctx);
    if (!outbound) return platform::fail(outbound.error());
    // The staging helpers put this name unquoted into uci command lines, and the ubus path is
    // built from it too, so it has to pass this check before it leaves the function.
    if (platform::Error e = checkInterfaceName(outbound->interfaceName)) return platform::fail(e);
    return std::move(outbound->interfaceName);
}

}  // namespace

platform::Result<models::GuideDNSConfigResponse> GuideGetDnsConfig(const platform::Context& ctx) {
    auto iface = dnsInterface(ctx);
    if (!iface) return platform::fail(iface.error());
    models::GuideDNSConfigResponseResult result{.DnsProto = "auto", .InterfaceName = *iface};
    (void)uci::LoadConfig("network", true);
    auto servers = uci::Get("network", *iface, "dns");
    // The mode follows from the list alone; peerdns is not consulted here, unlike in
    // uciGetNetDNSClient.
    if (servers && !servers->empty()) {
        result.DnsProto = "manual";
        result.ManualDnsIp = std::move(*servers);
    }
    return models::GuideDNSConfigResponse{.Result = std::move(result)};
}

platform::Result<models::GuideDNSConfigResponse> GuidePostDnsConfig(const platform::Context& ctx,
                                                                    platform::io::Reader& body) {
    models::GuideDNSConfigRequest req;
    if (platform::Error e = getBody(req, body)) return platform::fail(e);
    bool manual = req.DnsProto == "manual" && !req.ManualDnsIp.empty();
    // A "manual" request with no servers also ends here, because `manual` is then false and the
    // mode is not "auto". An "auto" request that carries servers passes, and its list is ignored.
    if (!manual && req.DnsProto != "auto") return platform::fail(kMissingParams);
    std::optional<std::vector<std::string>> servers;
    if (manual) {
        auto checked = canonicalDnsServers(req.ManualDnsIp);
        if (!checked) return platform::fail(checked.error());
        servers = std::move(*checked);
    }
    auto iface = dnsInterface(ctx);
    if (!iface) return platform::fail(iface.error());
    if (!manual) {
        ubusNetworkInterface status;
        // The running protocol is asked from ubus, not read from the stored configuration, and
        // this happens before the old servers are dropped.
        if (platform::Error e = UbusCallWithObject(ctx, "network.interface." + *iface, "status", status))
            return platform::fail(e);
        if (status.Proto == "static") return platform::fail("dns must be set when using static proto");
    }
    if (platform::Error e =
            uciSetDNSWithoutCommit(ctx, *iface, req.DnsProto, servers.value_or(std::vector<std::string>{})))
        return platform::fail(e);
    if (platform::Error e = utils::UciCommitAndApplyChecked(ctx, {"network"})) return platform::fail(e);
    return models::GuideDNSConfigResponse{
        .Result = models::GuideDNSConfigResponseResult{
            .DnsProto = req.DnsProto, .InterfaceName = *iface, .ManualDnsIp = std::move(servers)}};
}

}  // namespace service
