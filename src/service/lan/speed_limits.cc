/*
 * Joins two separate stores into one list of devices: limits known by address and blocks known by
 * MAC. getSpeedLimits reads both as half-filled items, and limitList completes them with the ARP
 * neighbours, which tie addresses to MACs, and with host names. GetListSpeedLimitedDevices drives
 * this and loads dhcp before readDhcpHosts is called. withLimits does the same join for a single
 * row whose block and limit the caller has already found.
 */
#include "service/lan/speed_limits.h"

#include <map>
#include <set>

#include "platform/strings.h"
#include "service/lan/lan_checks.h"
#include "service/network/network_devices.h"
#include "uci/tree.h"

namespace service {
namespace {

// A missing option and text that atoi does not accept both count as 0.
int64_t number(const std::optional<std::string>& text) {
    auto n = platform::atoi(text.value_or(""));
    return n ? *n : 0;
}

}  // namespace

bool isBlockRule(const std::string& name, const std::string& target, const std::string& srcMac) {
    return name.starts_with("BL_") && target == "REJECT" && !srcMac.empty();
}

platform::Result<SpeedLimits> getSpeedLimits() {
    // A failed reload keeps the package's last content in the store: that is not a reading.
    auto devices = uci::LoadConfig("eqos", true) ? std::nullopt : uci::GetSections("eqos", "device");
    // Either package failing fails the whole reading, so a caller does not take half of it for a
    // list without limits or without blocks.
    if (!devices) return platform::fail("eqos device section not found");
    auto rules = uci::LoadConfig("firewall", true) ? std::nullopt : uci::GetSections("firewall", "rule");
    if (!rules) return platform::fail("firewall rule section not found");
    SpeedLimits out;
    for (const auto& rule : *rules) {
        auto opt = [&](const char* option) { return uci::GetLast("firewall", rule, option).value_or(""); };
        std::string mac = opt("src_mac");
        if (!isBlockRule(opt("name"), opt("target"), mac)) continue;
        // limitList compares MACs as plain strings, and the neighbours' MACs are in upper case
        // too; without the conversion a rule written in lower case would not join.
        out.blocks.push_back({.Enabled = true, .Mac = platform::upperCase(mac), .NetworkAccess = false});
    }
    for (const auto& device : *devices) {
        auto opt = [&](const char* option) { return uci::GetLast("eqos", device, option); };
        // The access flag is provisional: limitList clears it when the device also has a block.
        // The MAC stays empty until a neighbour with this address is found.
        out.limits.push_back({.Comment = opt("comment").value_or(""),
                              .DownloadSpeed = number(opt("download")),
                              .Ip = opt("ip").value_or(""),
                              .NetworkAccess = true,
                              .UploadSpeed = number(opt("upload"))});
    }
    return out;
}

LANCtrlSpeedLimitItem withLimits(LANCtrlSpeedLimitItem row, const LANCtrlSpeedLimitItem* block,
                                 const LANCtrlSpeedLimitItem* limit) {
    // The limit goes first so that the block has the last word: with both, the row keeps the
    // limit's address and rates but ends without network access.
    if (limit) {
        row.Ip = limit->Ip;
        row.Comment = limit->Comment;
        row.UploadSpeed = limit->UploadSpeed;
        row.DownloadSpeed = limit->DownloadSpeed;
        row.NetworkAccess = true;
        row.Enabled = true;
    }
    if (block) {
        row.Mac = block->Mac;
        row.NetworkAccess = false;
        row.Enabled = true;
    }
    return row;
}

std::vector<LANCtrlSpeedLimitItem> limitList(SpeedLimits limits, const std::vector<models::DeviceInfo>& neighbours,
                                             const std::vector<DhcpHost>& hosts) {
    std::map<std::string, std::string> ipOfMac, macOfIp;
    for (const auto& n : neighbours) {
        // An empty key would tie limits without an address to some unrelated device.
        if (n.Ipv4addr.empty() || n.Mac.empty()) continue;
        ipOfMac[n.Mac] = n.Ipv4addr;
        macOfIp[n.Ipv4addr] = n.Mac;
    }
    // The first set holds the MACs that have a block, the second those whose block already shows
    // on a limit's row.
    std::set<std::string> blocked, merged;
    for (const auto& b : limits.blocks) blocked.insert(b.Mac);

    // With limits on .5 and .9, neighbours .5 = M1 and .7 = M2, and blocks on M1 and M2, the list
    // is .5 with M1 and no access, .9 without a MAC, then .7 with M2 and no access.
    std::vector<LANCtrlSpeedLimitItem> list;
    for (auto& limit : limits.limits) {
        limit.Enabled = true;  // a listed limit applies
        auto mac = macOfIp.find(limit.Ip);
        if (mac != macOfIp.end()) {
            limit.Mac = mac->second;
            if (blocked.contains(limit.Mac)) {
                limit.NetworkAccess = false;
                merged.insert(limit.Mac);
            }
        }
        list.push_back(std::move(limit));
    }
    for (auto& block : limits.blocks) {
        auto ip = ipOfMac.find(block.Mac);
        // A block is left out when its MAC has no known address, or when a limit's row already
        // carries it.
        if (ip == ipOfMac.end() || merged.contains(block.Mac)) continue;
        block.Ip = ip->second;
        list.push_back(std::move(block));
    }
    std::map<std::string, std::string> nameOfMac;
    for (const auto& h : hosts) nameOfMac[h.mac] = h.name;
    for (auto& item : list) {
        auto name = nameOfMac.find(item.Mac);
        if (name != nameOfMac.end()) item.Hostname = name->second;
    }
    return list;
}

platform::Result<LANCtrlSpeedLimitResponse> GetListSpeedLimitedDevices(const platform::Context& ctx) {
    (void)uci::LoadConfig("dhcp", true);
    auto limits = getSpeedLimits();
    if (!limits) return platform::fail(limits.error());
    std::vector<models::DeviceInfo> neighbours;
    // A failure here is tolerated: with no neighbours the limits are still listed, without MACs,
    // while the blocks drop out because none of them gets an address.
    if (auto devices = NetworkDeviceList(ctx); devices && devices->Result) neighbours = devices->Result->Devices;
    return LANCtrlSpeedLimitResponse{.Result = limitList(std::move(*limits), neighbours, readDhcpHosts())};
}

}  // namespace service
