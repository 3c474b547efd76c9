/*
 * Builds one row per ARP neighbour and then completes the rows in passes. The LAN status and the
 * neighbours are required, and a failure of either ends the call; host hints, Wi-Fi stations,
 * rates and limits are optional and leave the rows as they were when they fail. Rates and speed
 * limits are joined by IP, the other passes by upper-case MAC. Leases are applied after the hints,
 * so a lease's host name wins.
 */
#include "service/lan/device_list.h"

#include <map>

#include "platform/strings.h"
#include "service/core/lan_status.h"
#include "service/core/ubus.h"
#include "service/lan/dhcp_tags.h"
#include "service/lan/lan_checks.h"
#include "service/lan/speed_limits.h"
#include "service/lan/static_leases.h"
#include "service/network/network_devices.h"
#include "service/statistics/manuf.h"
#include "service/wifi/wifi_selector.h"
#include "uci/tree.h"
#include "utils/human.h"
#include "utils/match.h"

namespace service {
namespace {

std::string rateText(int64_t rate) { return utils::ByteCountDecimal(static_cast<uint64_t>(rate)) + "/s"; }

// Starts the row as a wired device with WAN access and its present address as the assigned one;
// later passes overwrite this. SpeedLimit must be set here, since applyLimits dereferences it
// untested.
LANDevice rowOf(const models::DeviceInfo& n) {
    // For a MAC of nothing but blanks both positions are npos; the test below then gives an empty
    // string, where substr would throw.
    size_t first = n.Mac.find_first_not_of(" \t"), last = n.Mac.find_last_not_of(" \t");
    std::string mac = platform::upperCase(first == std::string::npos ? "" : n.Mac.substr(first, last - first + 1));
    return LANDevice{.Intr = "lan",
                     .IP = n.Ipv4addr,
                     .Mac = mac,
                     .SpeedLimit = LANCtrlSpeedLimitItem{.Ip = n.Ipv4addr, .Mac = mac, .NetworkAccess = true},
                     .StaticAssigned = LANStaticAssigned{.AssignedIP = n.Ipv4addr, .AssignedMac = mac}};
}

std::map<std::string, LuciHostHint> hostHints(const platform::Context& ctx) {
    std::map<std::string, LuciHostHint> hints;
    // On an error the map is emptied, so no row takes a name from a half-decoded reply.
    if (UbusCallWithObject(ctx, "luci-rpc", "getHostHints", hints)) hints.clear();
    return hints;
}

void applyLimits(std::vector<LANDevice>& rows) {
    auto limits = getSpeedLimits();
    if (!limits) return;
    // The maps point into the vectors of `limits`, which must stay alive and unchanged while they
    // are used. Of two entries with one key the later counts.
    std::map<std::string, const LANCtrlSpeedLimitItem*> blockOf, limitOf;
    for (const auto& b : limits->blocks) blockOf[b.Mac] = &b;
    for (const auto& l : limits->limits) limitOf[l.Ip] = &l;
    for (auto& row : rows) {
        auto block = blockOf.find(row.Mac);
        auto limit = limitOf.find(row.IP);
        // A null pointer stands for "no block" or "no limit" on this device.
        row.SpeedLimit = withLimits(*row.SpeedLimit, block == blockOf.end() ? nullptr : block->second,
                                    limit == limitOf.end() ? nullptr : limit->second);
    }
}

}  // namespace

std::string hostnameOfHint(const std::string& name) {
    // The greedy group runs to the last dot: "tv.home.lan" gives "tv.home". ".lan" gives nothing,
    // as the group needs a character before the dot.
    auto m = utils::matchStringOnce(name, R"(^(.+)\.)");
    return m.size() > 1 ? m[1] : "";
}

void applyRate(LANDevice& row, const std::vector<LanHostRet>& reply) {
    // front() on an empty vector is undefined, so both levels are tested first.
    if (reply.empty() || reply.front().items.empty()) return;
    const NetworkStatisticsItem& sample = reply.front().items.front();
    row.UploadSpeed = sample.txAvg;
    row.DownloadSpeed = sample.rxAvg;
    row.UploadSpeedStr = rateText(sample.txAvg);
    row.DownloadSpeedStr = rateText(sample.rxAvg);
}

void applyLease(LANDevice& row, LANStaticAssigned lease) {
    lease.AssignedIP = row.IP;
    // A lease without a name leaves the one found in the hints.
    if (!lease.Hostname.empty()) row.Hostname = lease.Hostname;
    row.StaticAssigned = std::move(lease);
}

platform::Result<LANDeviceResponse> GetListDevices(const platform::Context& ctx, ServiceBackend& s) {
    auto lan = ubusGetLanStatus(ctx);
    if (!lan) return platform::fail(lan.error());
    auto neighbours = NetworkDeviceList(ctx);
    if (!neighbours) return platform::fail(neighbours.error());
    for (const char* pkg : {"dhcp", "drifthost"}) (void)uci::LoadConfig(pkg, true);
    DhcpOfLAN dhcp = getDhcpOfLAN(*lan);

    std::vector<LANDevice> rows;
    if (neighbours->Result) {
        for (const auto& n : neighbours->Result->Devices) {
            // Later passes join on these two values, so a neighbour lacking either is left out.
            if (n.Ipv4addr.empty() || n.Mac.empty()) continue;
            rows.push_back(rowOf(n));
            rows.back().Vendor = GomanufSearch(ctx, rows.back().Mac);
        }
    }
    auto hints = hostHints(ctx);
    for (auto& row : rows) {
        auto hint = hints.find(row.Mac);
        if (hint != hints.end()) row.Hostname = hostnameOfHint(hint->second.name);
    }
    // Without reading the wireless package again: the list is asked for often.
    if (WifiDriver wifi = wifiSelect()) {
        if (auto stations = wifi->AssocMacList(ctx)) {
            for (auto& row : rows) {
                // Rows stay "lan" when there is no driver or its station list cannot be read.
                if (stations->contains(row.Mac)) row.Intr = "wifi";
            }
        }
    }
    if (s.lstats) {
        for (auto& row : rows) {
            // One request per row; a failed one costs only that row its rates.
            auto reply = s.lstats->fetch(ctx, fetchHostStatsReq{.hostIP = row.IP, .speedOnly = true});
            if (reply) applyRate(row, *reply);
        }
    }
    std::map<std::string, LANStaticAssigned> leases;
    // Must run before dhcp.tags is moved into the response below. When two leases name the same
    // MAC, the later one replaces the earlier.
    for (auto& lease : getStaticAssignedDevices(dhcp.tags))
        leases.insert_or_assign(lease.AssignedMac, std::move(lease));
    for (auto& row : rows) {
        auto lease = leases.find(row.Mac);
        if (lease != leases.end()) applyLease(row, lease->second);
    }
    applyLimits(rows);
    return LANDeviceResponse{.Result =
                                 LANDeviceResponseResult{.Devices = std::move(rows), .DhcpTags = std::move(dhcp.tags)}};
}

}  // namespace service
