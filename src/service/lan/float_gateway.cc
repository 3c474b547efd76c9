/*
 * Applies a floating-gateway request: decodes and checks it, compares it with the stored drifthost
 * settings, and runs one list of uci shell lines before the final commit and apply. The stored
 * values must be read before the batch runs, because its first lines delete the section that holds
 * them. The same batch removes the "t_auto_" tags and their leases when a reset is due.
 */
#include "service/lan/float_gateway.h"

#include <fmt/format.h>

#include "platform/net/ip.h"
#include "platform/quote.h"
#include "platform/strings.h"
#include "service/lan/dhcp_hosts.h"
#include "service/lan/dhcp_records.h"
#include "service/lan/dhcp_tags.h"
#include "service/lan/lan_checks.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/uci_batch.h"

namespace service {
namespace {

// An IPv4 address, with or without "/prefix".
bool isAddressWithPrefix(const std::string& text) {
    size_t slash = text.find('/');
    if (slash == std::string::npos) return isIPv4Address(text);
    auto bits = platform::atoi(std::string_view(text).substr(slash + 1));
    return isIPv4Address(text.substr(0, slash)) && bits && *bits >= 0 && *bits <= 32;
}

// Empty addresses pass, so both are optional.
platform::Error checkRequest(const LANCtrlFloatGatewayModule& req) {
    if (!req.SetIP.empty() && !isAddressWithPrefix(req.SetIP)) return platform::Error("invalid ip address");
    // The address to watch may be IPv6; the parse refuses blanks and control bytes.
    if (!req.CheckIP.empty() && platform::net::parseIP(req.CheckIP).empty())
        return platform::Error("invalid ip address");
    // These two have no address format to hold them to, so only control characters are refused.
    return refuseControlCharacters({req.Role, req.CheckUrl});
}

std::string setLine(const char* option, const std::string& value) {
    return fmt::format("uci set drifthost.main.{}={}", option, platform::shellQuote(value));
}

}  // namespace

platform::Error EnableFloatGateway(const platform::Context& ctx, platform::io::Reader& body) {
    LANCtrlFloatGatewayModule req;
    if (platform::Error e = decodeFirst(body, req)) return e;
    if (platform::Error e = checkRequest(req)) return e;
    (void)uci::LoadConfig("drifthost", true);
    auto enabledNow = platform::atoi(uci::GetLast("drifthost", "main", "enabled").value_or(""));
    // A missing or non-numeric option counts as switched off.
    int64_t wasEnabled = enabledNow ? *enabledNow : 0;
    std::string setIPNow = uci::GetLast("drifthost", "main", "set_ip").value_or("");
    std::string checkIPNow = uci::GetLast("drifthost", "main", "check_ip").value_or("");

    // Deleting the section first keeps options of the previous role, such as check_url, from
    // surviving into the new one.
    std::vector<std::string> lines = {"uci del drifthost.main", "uci commit drifthost"};
    std::string enabled = req.Enabled ? "1" : "0";
    if (req.Role == "fallback") {
        lines.insert(lines.end(),
                     {"uci set drifthost.main=drifthost", setLine("enabled", enabled), setLine("role", "fallback"),
                      setLine("check_ip", req.CheckIP), setLine("set_ip", req.SetIP)});
    } else if (req.Role == "main") {
        // This role stores check_ip as a list. Since the section has just been recreated, add_list
        // starts a fresh list with this one entry.
        lines.insert(lines.end(),
                     {"uci set drifthost.main=drifthost", setLine("enabled", enabled), setLine("role", "main"),
                      setLine("set_ip", req.SetIP), setLine("check_url", req.CheckUrl),
                      setLine("check_url_timeout", std::to_string(req.CheckUrlTimeout)),
                      "uci add_list drifthost.main.check_ip=" + platform::shellQuote(req.CheckIP)});
    }
    // With unchanged addresses, going from on to off resets, but going from off to on does not.
    // Any change of address resets, even while the service stays off.
    bool reset = (!req.Enabled && wasEnabled != 0) || req.SetIP != setIPNow || req.CheckIP != checkIPNow;
    if (reset) {
        (void)uci::LoadConfig("dhcp", true);
        // Read before any line runs, so the "@host[N]" names gathered below all refer to the same,
        // still unchanged numbering.
        auto hosts = readDhcpHosts();
        std::vector<std::string> users;
        for (const auto& tag : uci::GetSections("dhcp", "tag").value_or(std::vector<std::string>{})) {
            // The user's own tags, and the leases on them, stay.
            if (tag.size() < kAutoTagPrefix.size() || !isAutoTagName(tag)) continue;
            lines.push_back("uci del " + platform::shellQuote("dhcp." + tag));
            auto used = hostsWithTag(hosts, tag);
            users.insert(users.end(), used.begin(), used.end());
        }
        // After the tags, so that removing one lease never moves the position of another.
        for (const auto& host : removalOrder(users)) lines.push_back("uci del " + platform::shellQuote("dhcp." + host));
    }
    if (platform::Error e = utils::BatchRun(ctx, lines, 0)) return e;
    // dhcp has to be named here, as the tag and lease deletions above carry no commit line of
    // their own.
    return utils::UciCommitAndApply(ctx, {"drifthost", "dhcp", "dnsmasq"});
}

}  // namespace service
