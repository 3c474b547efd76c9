/*
 * Turns checked address and DNS settings into batches of uci commands on `network`.
 * checkInterfaceSetting produces the InterfaceSetting that uciSetInterfaceWithoutCommit writes
 * without checking it again, and uciSetDNSWithoutCommit likewise relies on its caller for valid
 * servers. Where one batch both removes and writes, kStopOnFailure separates the two: removals
 * that may fail on an absent option stand before it, writes that must succeed after it.
 */
#include "service/guide/guide_interface_staging.h"

#include <fmt/format.h>

#include "platform/quote.h"
#include "service/core/startup.h"
#include "service/guide/guide_addresses.h"
#include "utils/batch.h"

namespace service {
namespace {

// For batches whose failure must not end the operation, such as deleting an option that was never
// set; the error goes to the log and the caller carries on.
void runOrWarn(const platform::Context& ctx, std::string_view what, const std::vector<std::string>& lines) {
    if (platform::Error e = utils::BatchRun(ctx, lines, 0)) log().Warnf("{} failed: {}", what, e.message());
}

}  // namespace

platform::Result<InterfaceSetting> checkInterfaceSetting(std::string proto, std::string_view ip, std::string_view mask,
                                                         std::string_view gateway) {
    InterfaceSetting s{.proto = std::move(proto)};
    // Anything other than "dhcp" is checked as a static setting, so the caller has to pass one of
    // the two known protocols.
    if (s.proto == "dhcp") return s;
    auto address = canonicalIpv4(ip);
    if (!address) return platform::fail(kInvalidIp);
    auto dotted = canonicalMask(mask, kInvalidNetMask);
    if (!dotted) return platform::fail(dotted.error());
    s.ip = std::move(*address);
    s.mask = std::move(*dotted);
    // An empty gateway is accepted and stays empty, which later tells uciSetInterfaceWithoutCommit
    // to write none.
    if (!gateway.empty()) {
        auto gw = canonicalIpv4(gateway);
        if (!gw) return platform::fail(kInvalidGateway);
        s.gateway = std::move(*gw);
    }
    return s;
}

platform::Error uciSetInterfaceWithoutCommit(const platform::Context& ctx, std::string_view iface,
                                             const InterfaceSetting& s) {
    // The order matters: both interfaces first lose the default route, then the chosen one has its
    // option deleted and falls back to the default, which is to have one. For "lan" this leaves
    // wan at 0 and lan without the option.
    runOrWarn(ctx, "set interface proto",
              {"uci set network.wan.defaultroute=0", "uci set network.lan.defaultroute=0",
               fmt::format("uci del network.{}.defaultroute", iface),
               fmt::format("uci set network.{}.proto={}", iface, s.proto)});
    std::vector<std::string> address = {fmt::format("uci del network.{}.ipaddr", iface),
                                        fmt::format("uci del network.{}.netmask", iface)};
    // With DHCP the removals are the whole address step. They fail when no static address was
    // stored, so that is only a warning.
    if (s.proto == "dhcp") {
        runOrWarn(ctx, "drop interface address", address);
        return {};
    }
    // The old address may be absent; every line after its removal counts.
    address.push_back(utils::kStopOnFailure);
    address.push_back(fmt::format("uci set network.{}.ipaddr={}", iface, platform::shellQuote(s.ip)));
    address.push_back(fmt::format("uci set network.{}.netmask={}", iface, platform::shellQuote(s.mask)));
    if (platform::Error e = utils::BatchRun(ctx, address, 0)) return e;
    if (s.gateway.empty()) return {};
    return utils::BatchRun(ctx, {fmt::format("uci set network.{}.gateway={}", iface, platform::shellQuote(s.gateway))},
                           0);
}

platform::Error uciSetDNSWithoutCommit(const platform::Context& ctx, std::string_view iface, std::string_view dnsProto,
                                       const std::vector<std::string>& servers) {
    (void)utils::BatchRun(ctx,
                          {"uci del network.wan.dns", "uci del network.wan.peerdns", "uci del network.lan.dns",
                           "uci del network.lan.peerdns"},
                          0);
    // Automatic DNS needs nothing more: with `dns` and `peerdns` gone, the interface takes the
    // servers its peer announces.
    if (dnsProto != "manual" || servers.empty()) return {};
    // The old list may be absent; every line after its removal counts.
    std::vector<std::string> lines = {fmt::format("uci del network.{}.dns", iface), utils::kStopOnFailure,
                                      fmt::format("uci set network.{}.peerdns=0", iface)};
    // add_list appends to what is there, so the deletions above are what make this a replacement.
    // Two servers give two add_list lines, kept in the order of the request.
    for (const auto& server : servers) {
        if (!server.empty())
            lines.push_back(fmt::format("uci add_list network.{}.dns={}", iface, platform::shellQuote(server)));
    }
    return utils::BatchRun(ctx, lines, 0);
}

}  // namespace service
