/*
 * Builds the WAN-side status from the default-route interfaces, the network configuration and, if
 * there is a checker, its reachability result. Address, gateway and DNS list must be in place
 * before GetStatus is called, as it is given all three. Its outcome may then lead to
 * markSetupFinish, whose failure fails the whole request.
 */
#include "service/network/network_status.h"

#include "service/core/route_interfaces.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/human.h"

namespace service {

platform::Result<models::NetworkStatusResponse> NetworkStatus(const platform::Context& ctx,
                                                              NetworkOnlineChecker* checker, bool markSetup) {
    auto found = outboundInterfaces(ctx);
    if (!found) return platform::fail(found.error());
    const bool haveIpv4 = !found->ipv4.interfaceName.empty();
    // Without an IPv4 default route the name "wan" still lets the DNS settings be looked up below,
    // while address, gateway and uptime stay empty.
    const DefaultInterface ipv4 =
        haveIpv4 ? found->ipv4 : DefaultInterface{.interfaceName = "wan", .deviceName = "eth0"};

    models::NetworkStatusResponseResult r;
    if (!ipv4.ip.empty()) {
        r.Ipv4addr = ipv4.ip;
        r.Ipv4mask = ipv4.mask;
    }
    r.Ipv6addr = found->ipv6.ip;
    r.DefaultInterface = ipv4.interfaceName;
    r.Proto = ipv4.proto;

    (void)uci::LoadConfig("network", true);
    // A static interface learns no DNS servers from a peer, and peerdns 0 ignores the learned
    // ones; in both cases the configured list is reported.
    bool manual = ipv4.proto == "static" || uci::GetLast("network", ipv4.interfaceName, "peerdns") == "0";
    r.DnsProto = manual ? "manual" : "auto";
    if (manual) {
        auto dns = uci::Get("network", ipv4.interfaceName, "dns");
        // With no configured servers the list stays unset, and the checker gets an empty one.
        if (dns && !dns->empty()) r.DnsList = std::move(*dns);
    } else if (haveIpv4) {
        r.DnsList = ipv4.dns;
    }

    r.Gateway = ipv4.gateway;
    if (ipv4.upTime > 0) {
        r.UptimeStamp = ipv4.upTime;
        r.Uptime = utils::SecondsToHuman(ipv4.upTime);
    }
    if (checker) {
        NetworkOnlineStatus status =
            checker->GetStatus(r.Ipv4addr, r.Gateway, r.DnsList.value_or(std::vector<std::string>{}));
        // Every status but these two counts as online here.
        if (markSetup && status != netDetecting && status != netFailed) {
            if (platform::Error e = markSetupFinish(ctx)) return platform::fail(e);
        }
        r.NetworkInfo = statusText(status);
    }
    return models::NetworkStatusResponse{.Result = std::move(r)};
}

platform::Error markSetupFinish(const platform::Context& ctx) {
    (void)uci::LoadConfig("tarnvale", true);
    // Once the mark is set, later status requests stop here and do not commit the package again.
    if (uci::GetLast("tarnvale", "main", "setup") == "1") return {};
    platform::Error err = utils::BatchRun(ctx, {"uci -q set tarnvale.main.setup=1", "uci commit tarnvale"}, 0);
    if (err) return platform::wrapPrefix("mark the set-up finished: ", err);
    return {};
}

}  // namespace service
