/*
 * Stages the LAN-side changes that go with a new WAN or gateway-router mode, and commits them for
 * the WAN modes. The setters only run uci commands; uciSetLanMasq also reports whether there was a
 * zone to change, and commitPackages turns that answer into the list of packages to commit.
 * commitWanMode ties these together as the last step of a WAN change, so what its caller staged in
 * `network` is committed with it.
 */
#include "service/guide/guide_lan_switches.h"

#include <fmt/format.h>

#include "platform/quote.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/uci_batch.h"

namespace service {
namespace {

bool present(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

std::string uciGetFirewallZoneByName(std::string_view name) {
    (void)uci::LoadConfig("firewall", true);
    for (const auto& zone : uci::GetSections("firewall", "zone").value_or(std::vector<std::string>{})) {
        if (uci::GetLast("firewall", zone, "name") == name) return zone;
    }
    return {};
}

bool uciSetLanMasq(const platform::Context& ctx, bool enable) {
    std::string zone = uciGetFirewallZoneByName("lan");
    if (zone.empty()) return false;
    // An unnamed zone's section looks like "@zone[1]", and the shell would treat its brackets as a
    // pattern, so the whole assignment is quoted.
    std::string setting = fmt::format("firewall.{}.masq={}", zone, enable ? "1" : "");
    (void)utils::BatchRun(ctx, {"uci -q set " + platform::shellQuote(setting)}, 0);
    return true;
}

void enabledLanDHCPServer(const platform::Context& ctx) {
    (void)uci::LoadConfig("dhcp", true);
    // Start and limit count as a pair: if either is missing, both are replaced, so a stored start
    // is not combined with a default limit.
    bool pool = present(uci::GetLast("dhcp", "lan", "start")) && present(uci::GetLast("dhcp", "lan", "limit"));
    bool lease = present(uci::GetLast("dhcp", "lan", "leasetime"));
    // The flags are deleted before they are added, because add_list would otherwise append them
    // again on each call.
    std::vector<std::string> lines = {"uci set dhcp.lan.dhcpv6=server",
                                      "uci set dhcp.lan.ra=server",
                                      "uci set dhcp.lan.ra_slaac=1",
                                      "uci del dhcp.lan.ra_flags",
                                      "uci add_list dhcp.lan.ra_flags=managed-config",
                                      "uci add_list dhcp.lan.ra_flags=other-config",
                                      "uci del dhcp.lan.ignore",
                                      "uci set dhcp.lan.dhcpv4=server"};
    if (!pool) {
        lines.push_back("uci set dhcp.lan.start=100");
        lines.push_back("uci set dhcp.lan.limit=150");
    }
    if (!lease) lines.push_back("uci set dhcp.lan.leasetime=12h");
    (void)utils::BatchRun(ctx, lines, 0);
}

bool isLanDHCPServerEnabled() {
    (void)uci::LoadConfig("dhcp", true);
    // A missing option does not equal "1", so a LAN without `ignore` counts as enabled.
    return uci::GetLast("dhcp", "lan", "ignore") != "1";
}

std::vector<std::string> commitPackages(bool firewall, bool dhcp) {
    std::vector<std::string> packages;
    if (firewall) packages.emplace_back("firewall");
    if (dhcp) packages.emplace_back("dhcp");
    packages.emplace_back("network");
    return packages;
}

platform::Error commitWanMode(const platform::Context& ctx, bool enableLanDhcp) {
    (void)utils::BatchRun(ctx, {"uci -q delete network.lan6"}, 0);
    // False here means there is no zone named "lan", and firewall is then left out of the commit
    // below.
    bool firewall = uciSetLanMasq(ctx, false);
    // When not asked for, the DHCP server is left as it is; it is not switched off.
    if (enableLanDhcp) enabledLanDHCPServer(ctx);
    return utils::UciCommitAndApplyChecked(ctx, commitPackages(firewall, enableLanDhcp));
}

}  // namespace service
