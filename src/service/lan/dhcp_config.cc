/*
 * Turns two kinds of request into changes of the dhcp package: one for the tags, one for the LAN
 * pool's gateway and on/off state. Both handlers decode and check the whole request and collect
 * their command lines before running any, so a refused request changes nothing. The lines run in
 * the order they were added, and a commit and apply follows only when they succeed.
 */
#include "service/lan/dhcp_config.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/net/ip.h"
#include "platform/quote.h"
#include "service/lan/dhcp_hosts.h"
#include "service/lan/dhcp_records.h"
#include "service/lan/dhcp_tags.h"
#include "service/lan/lan_checks.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/uci_batch.h"
#include "utils/uci_section.h"

namespace service {
namespace {

// The name becomes part of UCI paths; and a section of dhcp that is not a tag
// (the LAN's pool "lan", say) must never be retyped or removed through it.
platform::Error checkTagName(const std::string& name) {
    if (!utils::isUciName(name)) return platform::Error("invalid tag name");
    // Relies on the caller having loaded dhcp. If the tags cannot be read the list is empty, and
    // any name that exists is then refused.
    auto tags = uci::GetSections("dhcp", "tag").value_or(std::vector<std::string>{});
    bool isTag = std::find(tags.begin(), tags.end(), name) != tags.end();
    bool exists = uci::Get("dhcp", name, "").has_value();  // found, with no such option, for any section
    if (exists && !isTag) return platform::Error("invalid tag name");
    return {};
}

}  // namespace

platform::Error DhcpTagsConfig(const platform::Context& ctx, platform::io::Reader& body) {
    LANCtrlDhcpTagConfigRequest req;
    if (platform::Error e = decodeFirst(body, req)) return e;
    // Applies to every action: a delete must also carry a title and options, though it uses
    // neither.
    if (req.Action.empty() || req.TagName.empty() || req.TagTitle.empty() || req.DhcpOption.empty())
        return platform::Error("invalid params");
    // The length is tested first, so isAutoTagName is asked only about names at least as long as
    // the prefix.
    if (req.TagName.size() >= kAutoTagPrefix.size() && isAutoTagName(req.TagName))
        return platform::Error("tag name error using t_auto_");
    (void)uci::LoadConfig("dhcp", true);
    if (platform::Error e = checkTagName(req.TagName)) return e;
    std::vector<std::string> values = req.DhcpOption;
    values.push_back(req.TagTitle);
    if (platform::Error e = refuseControlCharacters(values)) return e;

    const std::string& name = req.TagName;
    bool add = req.Action == "add", modify = req.Action == "modify", del = req.Action == "delete";
    std::vector<std::string> lines;
    // A modify removes the section first because add_list appends: without this the old options
    // would remain beside the new. Modifying a tag with two options yields one del, two set and
    // two add_list lines for it.
    if (modify || del) lines.push_back(fmt::format("del dhcp.{}", name));
    if (add || modify) {
        lines.push_back(fmt::format("set dhcp.{}=tag", name));
        auto title = platform::uciQuote(req.TagTitle);
        if (!title) return title.error();
        lines.push_back(fmt::format("set dhcp.{}.tag_title={}", name, *title));
        for (const auto& option : req.DhcpOption) {
            auto word = platform::uciQuote(option);
            if (!word) return word.error();
            lines.push_back(fmt::format("add_list dhcp.{}.dhcp_option={}", name, *word));
        }
    }
    // Hosts that carry the tag are removed on a modify as well, not only on a delete. They are
    // read before the batch runs, so the list shows the state before the change.
    if (modify || del) {
        for (const auto& host : removalOrder(hostsWithTag(readDhcpHosts(), name)))
            lines.push_back(fmt::format("del dhcp.{}", host));
    }
    // These lines are bare uci commands without the word "uci"; BatchRun in the gateway handler
    // takes whole shell lines instead.
    if (platform::Error e = utils::UCIBatchRun(ctx, lines, "", 0)) return e;
    // dnsmasq has no package of its own: its commit fails and the run's result is
    // its config.change event's, which dnsmasq's service reloads on.
    return utils::UciCommitAndApply(ctx, {"dhcp", "dnsmasq"});
}

platform::Error DhcpGatewayConfig(const platform::Context& ctx, platform::io::Reader& body) {
    LANCtrlDhcpGatewayConfigRequest req;
    if (platform::Error e = decodeFirst(body, req)) return e;
    auto lan = ubusGetLanStatus(ctx);
    if (!lan) return lan.error();
    // Without a gateway in the request the router's own address stands in.
    std::string gateway = lan->lanAddr;
    if (!req.DhcpGateway.empty()) {
        auto ip = platform::net::parseIP(req.DhcpGateway);
        if (ip.empty()) return platform::Error("dhcp gateway is not a valid IP address");
        // The parser's spelling is used from here on, both for the comparison with lanAddr and in
        // the command.
        gateway = ip.string();
    }
    std::vector<std::string> lines;
    if (req.DhcpEnabled) {
        // Dropping ignore lets the pool serve again. The option list is cleared because add_list
        // would append to it, which also removes entries other than the gateway's.
        lines = {"uci del dhcp.lan.ignore", "uci del dhcp.lan.dhcp_option", "uci commit dhcp"};
        // dnsmasq announces itself as router and DNS server by default, so options 3 (router) and
        // 6 (DNS server) are needed only for another host: gateway G is stored as "3,G" and "6,G".
        if (gateway != lan->lanAddr) {
            lines.push_back("uci add_list dhcp.lan.dhcp_option=" + platform::shellQuote("3," + gateway));
            lines.push_back("uci add_list dhcp.lan.dhcp_option=" + platform::shellQuote("6," + gateway));
        }
    } else {
        // ignore=1 makes dnsmasq leave this pool unserved. A gateway sent along is still checked
        // above but not stored.
        lines = {"uci del dhcp.lan.dhcp_option", "uci set dhcp.lan.ignore=1"};
    }
    if (platform::Error e = utils::BatchRun(ctx, lines, 0)) return e;
    return utils::UciCommitAndApply(ctx, {"dhcp"});
}

}  // namespace service
