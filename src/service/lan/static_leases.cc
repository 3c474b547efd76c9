/*
 * Reads static leases out of the dhcp package and rewrites the one of a given MAC. Both public
 * paths need the LAN status first, then load dhcp and drifthost into the store, since getDhcpOfLAN
 * and readDhcpHosts take no package content as arguments. StaticDeviceConfig settles the tag and
 * checks the address before it queues uci lines, then replaces a lease by removing the old
 * sections and adding a fresh one. The list path combines each stored host with its tag through
 * leaseOf.
 */
#include "service/lan/static_leases.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/quote.h"
#include "platform/strings.h"
#include "service/lan/dhcp_tags.h"
#include "service/lan/lan_checks.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/uci_batch.h"

namespace service {
namespace {

platform::Error checkRequest(const LANStaticAssigned& req) {
    if (req.AssignedMac.empty()) return platform::Error("mac address is required");
    if (!isMacAddress(req.AssignedMac)) return platform::Error("invalid mac address");
    if (!req.AssignedIP.empty() && !isIPv4Address(req.AssignedIP)) return platform::Error("invalid ip address");
    return refuseControlCharacters({req.Hostname, req.TagTitle, req.TagName});
}

// The index -1 is the last host section, so these lines are right only after "uci add dhcp host"
// in the same batch. The value is quoted but the option is not, so pass only literal option names.
std::string setLine(const char* option, const std::string& value) {
    return fmt::format("uci set dhcp.@host[-1].{}={}", option, platform::shellQuote(value));
}

}  // namespace

LANStaticAssigned leaseOf(const DhcpHost& host, const std::map<std::string, LANCtrlDhcpTagInfo>& tags) {
    LANStaticAssigned lease{.AssignedIP = host.ip,
                            .AssignedMac = platform::upperCase(host.mac),
                            .BindIP = !host.ip.empty(),
                            .Hostname = host.name};
    if (!host.tag.empty()) {
        // A tag name that is not in the map leaves the name, title and gateway empty; the title
        // stored with the host is used only when the host names no tag.
        auto it = tags.find(host.tag);
        if (it != tags.end()) {
            lease.TagName = it->second.TagName;
            lease.TagTitle = it->second.TagTitle;
            lease.DhcpGateway = it->second.Gateway;
        }
    } else {
        lease.TagTitle = host.tagTitle;
    }
    return lease;
}

std::vector<LANStaticAssigned> getStaticAssignedDevices(const std::vector<LANCtrlDhcpTagInfo>& tags) {
    std::map<std::string, LANCtrlDhcpTagInfo> byName;
    // When two tags share a name, the later one wins.
    for (const auto& tag : tags) byName.insert_or_assign(tag.TagName, tag);
    std::vector<LANStaticAssigned> leases;
    for (const auto& host : readDhcpHosts()) {
        if (!host.mac.empty()) leases.push_back(leaseOf(host, byName));
    }
    return leases;
}

platform::Error StaticDeviceConfig(const platform::Context& ctx, platform::io::Reader& body) {
    LANStaticAssigned req;
    if (platform::Error e = decodeFirst(body, req)) return e;
    if (platform::Error e = checkRequest(req)) return e;
    auto lan = ubusGetLanStatus(ctx);
    if (!lan) return lan.error();
    (void)uci::LoadConfig("dhcp", true);
    std::vector<DhcpHost> hosts = readDhcpHosts();
    (void)uci::LoadConfig("drifthost", true);
    DhcpOfLAN dhcp = getDhcpOfLAN(*lan);

    if (!req.TagName.empty()) {
        // A named tag must exist whatever the action is, so a delete naming an unknown tag is
        // refused as well.
        auto tag = std::find_if(dhcp.tags.begin(), dhcp.tags.end(),
                                [&](const LANCtrlDhcpTagInfo& t) { return t.TagName == req.TagName; });
        if (tag == dhcp.tags.end()) return platform::Error("dhcp tag not found");
        if (tag->TagTitle == "default") {
            req.TagName.clear();  // the pool's own settings: no tag needed
        } else if (isAutoTagName(req.TagName)) {
            UpdateAutoCreatedTags(ctx, dhcp.tags);
        }
    }
    // Both actions remove the MAC's old sections and write a new one, so from here on they are the
    // same.
    if (req.Action == "modify") req.Action = "add";
    bool add = req.Action == "add";
    // A MAC alone would make a lease that sets nothing. The request succeeds here without touching
    // an existing lease. This comes after the tag step because that step may have cleared the tag
    // name.
    if (add && req.TagName.empty() && req.TagTitle.empty() && req.Hostname.empty() && req.AssignedIP.empty()) return {};
    // An address sent without BindIP is neither checked for conflicts nor written.
    bool bind = !req.AssignedIP.empty() && req.BindIP;
    if (req.Action != "delete" && bind) {
        for (const auto& h : hosts) {
            // The device's own lease does not count as a conflict, so saving it again with the
            // same address works; the same address under another MAC is refused.
            if (!h.mac.empty() && !h.ip.empty() && !sameMac(h.mac, req.AssignedMac) && h.ip == req.AssignedIP)
                return platform::Error("ip is already in use");
        }
    }

    std::vector<std::string> lines;
    std::vector<std::string> replaced;
    for (const auto& h : hosts) {
        // Collects every section of this MAC, so duplicates end up as one lease after an add and
        // as none after a delete.
        if (sameMac(h.mac, req.AssignedMac)) replaced.push_back(h.section);
    }
    // The section names come from the reading above, so the removals are queued before a new
    // section changes the list.
    for (const auto& section : removalOrder(replaced)) removeAndCommit(lines, "dhcp", section);
    if (add) {
        lines.insert(lines.end(), {"uci add dhcp host", "uci set dhcp.@host[-1].enabled='1'"});
        // The MAC is written as it was sent; sameMac and the upper-casing in leaseOf take care of
        // its letter case on reading.
        lines.push_back(setLine("mac", req.AssignedMac));
        if (!req.TagName.empty()) lines.push_back(setLine("tag", req.TagName));
        if (!req.TagTitle.empty()) lines.push_back(setLine("tag_title", req.TagTitle));
        if (!req.Hostname.empty()) lines.push_back(setLine("name", req.Hostname));
        if (bind) lines.push_back(setLine("ip", req.AssignedIP));
    }
    if (platform::Error e = utils::BatchRun(ctx, lines, 0)) return e;
    return utils::UciCommitAndApply(ctx, {"dhcp"});
}

platform::Result<LANCtrlStaticAssignedResponse> GetListStaticDevices(const platform::Context& ctx) {
    auto lan = ubusGetLanStatus(ctx);
    if (!lan) return platform::fail(lan.error());
    (void)uci::LoadConfig("dhcp", true);
    (void)uci::LoadConfig("drifthost", true);
    return LANCtrlStaticAssignedResponse{.Result = getStaticAssignedDevices(getDhcpOfLAN(*lan).tags)};
}

}  // namespace service
