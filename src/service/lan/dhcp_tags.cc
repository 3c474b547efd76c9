/*
 * Derives the LAN's DHCP tags from its state and from the loaded dhcp and drifthost packages, and
 * writes missing or changed system tags back to dhcp. getDhcpOfLAN drives the read: the pool's
 * options give the gateway, baseTags turns it and the LAN status into the first tags, and the
 * drifthost addresses and stored sections follow. A system tag's name is computed from its
 * address, so the name is the key that spots duplicates. No package is loaded here, so callers
 * must load both first.
 */
#include "service/lan/dhcp_tags.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/net/ip.h"
#include "platform/quote.h"
#include "platform/strings.h"
#include "service/lan/lan_checks.h"
#include "uci/tree.h"
#include "utils/ipv4.h"
#include "utils/uci_batch.h"

namespace service {

std::string ipToDhcpTag(std::string_view address) {
    if (!isIPv4Address(address)) return "";
    auto n = utils::Ipv4ToLong(platform::net::parseIP(address));
    return n ? fmt::format("t_auto_{:x}", *n) : "";
}

bool isAutoTagName(std::string_view name) { return name.starts_with(kAutoTagPrefix); }

LANCtrlDhcpTagInfo autoTag(const std::string& title, const std::string& address) {
    return LANCtrlDhcpTagInfo{.AutoCreated = true,
                              .DhcpOption = {"3," + address, "6," + address},
                              .Gateway = address,
                              .TagName = ipToDhcpTag(address),
                              .TagTitle = title};
}

namespace {

// The value of a "3,X" option, when the option is one.
std::optional<std::string> routerOption(const std::string& option) {
    auto parts = platform::split(option, ',');
    if (parts.size() != 2 || parts[0] != "3") return std::nullopt;
    return std::string(parts[1]);
}

bool listed(const std::vector<LANCtrlDhcpTagInfo>& tags, const std::string& name) {
    return std::any_of(tags.begin(), tags.end(), [&](const auto& t) { return t.TagName == name; });
}

// Every tag of the list but those whose address gives no name.
void appendNamed(std::vector<LANCtrlDhcpTagInfo>& tags, const std::string& title, const std::string& address) {
    LANCtrlDhcpTagInfo tag = autoTag(title, address);
    // This is how a missing or non-IPv4 next hop ends up without a "parent" tag.
    if (!tag.TagName.empty()) tags.push_back(std::move(tag));
}

LANCtrlDhcpTagInfo userTag(const std::string& name) {
    LANCtrlDhcpTagInfo tag{.TagName = name, .TagTitle = uci::GetLast("dhcp", name, "tag_title").value_or("")};
    tag.DhcpOption = uci::Get("dhcp", name, "dhcp_option").value_or(std::vector<std::string>{});
    std::sort(tag.DhcpOption.begin(), tag.DhcpOption.end());
    for (const auto& option : tag.DhcpOption) {
        auto gw = routerOption(option);
        if (gw && !platform::net::parseIP(*gw).empty()) tag.Gateway = *gw;
    }
    return tag;
}

}  // namespace

std::string lanPoolGateway(const std::vector<std::string>& options, const std::string& lanAddr) {
    for (const auto& option : options) {
        auto gw = routerOption(option);
        if (gw && *gw != lanAddr) return *gw;
    }
    return "";
}

std::vector<LANCtrlDhcpTagInfo> baseTags(const ubusLanStatus& lan, const std::string& gateway, bool ignored) {
    std::vector<LANCtrlDhcpTagInfo> tags;
    // Tested first, so a gateway stored in the pool counts for nothing while the DHCP server is
    // off.
    if (ignored || !lan.isDefaultGateway) {
        appendNamed(tags, "default", lan.lanAddr);
    } else if (!gateway.empty()) {
        appendNamed(tags, "default", gateway);
        appendNamed(tags, "myself", lan.lanAddr);
    } else {
        appendNamed(tags, "default", lan.lanAddr);
        appendNamed(tags, "parent", lan.nexthop);
    }
    return tags;
}

DhcpOfLAN getDhcpOfLAN(const ubusLanStatus& lan) {
    DhcpOfLAN out;
    out.gateway =
        lanPoolGateway(uci::Get("dhcp", "lan", "dhcp_option").value_or(std::vector<std::string>{}), lan.lanAddr);
    // A missing option never equals "1", so the server counts as on by default.
    out.ignored = uci::GetLast("dhcp", "lan", "ignore") == "1";
    out.tags = baseTags(lan, out.gateway, out.ignored);
    if (uci::GetLast("drifthost", "main", "enabled") == "1") {
        if (auto setIP = uci::GetLast("drifthost", "main", "set_ip")) {
            std::string address = setIP->substr(0, setIP->find('/'));
            std::string name = ipToDhcpTag(address);
            // An address that already has a base tag keeps that tag and its title.
            if (!name.empty() && !listed(out.tags, name)) out.tags.push_back(autoTag("drifthost", address));
        }
        // Listed whatever its name, so the page shows what is configured.
        if (auto checkIP = uci::GetLast("drifthost", "main", "check_ip"))
            out.tags.push_back(autoTag("bypass", *checkIP));
    }
    // Runs last so that a stored copy of a system tag is not listed twice. A stored "t_auto_"
    // section whose address is no longer derived above comes out through userTag, with AutoCreated
    // false.
    for (const auto& name : uci::GetSections("dhcp", "tag").value_or(std::vector<std::string>{})) {
        if (!listed(out.tags, name)) out.tags.push_back(userTag(name));
    }
    return out;
}

// `b` is taken by value, so the sort leaves the caller's list alone. Repeated options count: two
// copies do not equal one.
bool compareDhcpOption(const std::vector<std::string>& a, std::vector<std::string> b) {
    std::sort(b.begin(), b.end());
    return a == b;
}

bool UpdateAutoCreatedTags(const platform::Context& ctx, const std::vector<LANCtrlDhcpTagInfo>& tags) {
    std::vector<std::string> lines;
    auto add = [&lines](std::string line) { lines.push_back(std::move(line)); };
    for (const auto& tag : tags) {
        // The "bypass" tag can have an empty name, for an IPv6 address for instance, and there is
        // no section to write for it.
        if (!tag.AutoCreated || tag.TagTitle == "default" || tag.TagName.empty()) continue;
        std::vector<std::string> options = tag.DhcpOption;
        std::sort(options.begin(), options.end());
        auto stored = uci::Get("dhcp", tag.TagName, "dhcp_option");
        // Only the options are compared; a changed title alone causes no write.
        if (stored && compareDhcpOption(options, *stored)) continue;
        const std::string& name = tag.TagName;
        // The section must exist before its options can be set; on an existing one this only
        // restates its type.
        add(fmt::format("set dhcp.{}=tag", name));
        // A stale list would only grow by the add_list lines below.
        if (stored && !stored->empty()) add(fmt::format("del dhcp.{}.dhcp_option", name));
        // Values of system tags are addresses and fixed titles: no line break to refuse.
        add(fmt::format("set dhcp.{}.tag_title={}", name, platform::shellQuote(tag.TagTitle)));
        for (const auto& option : options)
            add(fmt::format("add_list dhcp.{}.dhcp_option={}", name, platform::shellQuote(option)));
        add(fmt::format("set dhcp.{}.AutoCreated={}", name, platform::shellQuote("true")));
        add(fmt::format("set dhcp.{}.Gateway={}", name, platform::shellQuote(tag.Gateway)));
    }
    // With nothing to write no batch runs, and false tells the caller so.
    if (lines.empty()) return false;
    (void)utils::UCIBatchRun(ctx, lines, "", 0);
    return true;
}

}  // namespace service
