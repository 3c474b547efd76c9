/*
 * Turns posted requests for speed limits, access blocks and the global limit switch into lists of
 * uci command lines, runs each list as one batch, then commits and applies the packages.
 * SpeedLimitConfig first reads the current eqos and firewall sections, then queues the removal of
 * the old entries and after that the new one, so a failed read ends the request before the batch
 * has run. EnableSpeedLimit needs no reading, as it overwrites fixed options of one section.
 */
#include "service/lan/speed_limit_config.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/quote.h"
#include "platform/strings.h"
#include "service/lan/device_records.h"
#include "service/lan/lan_checks.h"
#include "service/lan/speed_limits.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/uci_batch.h"

namespace service {
namespace {

platform::Error checkRequest(const LANCtrlSpeedLimitItem& req) {
    if (req.Action.empty()) return platform::Error("action is required");
    // A delete may come without a MAC: it can then name a limit by its address alone.
    if (req.Action != "delete" && req.Mac.empty()) return platform::Error("mac is required");
    if (!req.Mac.empty() && !isMacAddress(req.Mac)) return platform::Error("invalid mac address");
    if (!req.Ip.empty() && !isIPv4Address(req.Ip)) return platform::Error("invalid ip address");
    return refuseControlCharacters({req.Comment});
}

}  // namespace

platform::Error SpeedLimitConfig(const platform::Context& ctx, platform::io::Reader& body) {
    LANCtrlSpeedLimitItem req;
    if (platform::Error e = decodeFirst(body, req)) return e;
    if (platform::Error e = checkRequest(req)) return e;
    const std::string mac = platform::upperCase(req.Mac);
    std::vector<std::string> lines;
    // Limits are keyed by address, so a request without one neither looks up nor removes a limit.
    if (!req.Ip.empty()) {
        // A failed reload would leave the package's last content in the store.
        auto devices = uci::LoadConfig("eqos", true) ? std::nullopt : uci::GetSections("eqos", "device");
        if (!devices) return platform::Error("fetch eqos device failed");
        auto same = std::find_if(devices->begin(), devices->end(),
                                 [&](const auto& d) { return uci::GetLast("eqos", d, "ip") == req.Ip; });
        if (same != devices->end()) removeAndCommit(lines, "eqos", *same);
    }
    auto rules = uci::LoadConfig("firewall", true) ? std::nullopt : uci::GetSections("firewall", "rule");
    if (!rules) return platform::Error("fetch firewall rule failed");
    // Deleting an anonymous uci section shifts the indexes of those after it, so the matches are
    // gathered first and their order is left to removalOrder.
    std::vector<std::string> blocks;
    for (const auto& rule : *rules) {
        auto opt = [&](const char* option) { return uci::GetLast("firewall", rule, option).value_or(""); };
        std::string srcMac = opt("src_mac");
        // A block written with a lower-case MAC is lifted all the same.
        if (isBlockRule(opt("name"), opt("target"), srcMac) && sameMac(srcMac, mac)) blocks.push_back(rule);
    }
    for (const auto& rule : removalOrder(blocks)) removeAndCommit(lines, "firewall", rule);

    // Every other action ends with the removals above.
    if (req.Action == "add" || req.Action == "modify") {
        if (!req.NetworkAccess) {
            // AA:BB:CC:DD:EE:FF gives the name BL_AABBCCDDEEFF. The prefix, the REJECT target and
            // src_mac together are what isBlockRule looks for, so changing one of them here would
            // hide new blocks from later requests.
            std::string bare = mac;
            std::erase(bare, ':');
            // The index -1 means the last rule section, so "uci add" must come first and no other
            // rule may be added before these options are set.
            lines.insert(
                lines.end(),
                {"uci add firewall rule", "uci set firewall.@rule[-1].name=" + platform::shellQuote("BL_" + bare),
                 "uci set firewall.@rule[-1].src='lan'", "uci set firewall.@rule[-1].dest='wan'",
                 "uci set firewall.@rule[-1].target='REJECT'", "uci set firewall.@rule[-1].proto='all'",
                 "uci set firewall.@rule[-1].src_mac=" + platform::shellQuote(mac)});
        } else if (!req.Ip.empty()) {
            // With network access but no address nothing is added, and the request only lifts the
            // block.
            lines.insert(lines.end(),
                         {"uci add eqos device", "uci set eqos.@device[-1].ip=" + platform::shellQuote(req.Ip),
                          fmt::format("uci set eqos.@device[-1].download='{}'", req.DownloadSpeed),
                          fmt::format("uci set eqos.@device[-1].upload='{}'", req.UploadSpeed),
                          "uci set eqos.@device[-1].comment=" + platform::shellQuote(req.Comment)});
        }
    }
    // Nothing matched and nothing was added, for example on a delete for an unknown device: that
    // is a success without a commit.
    if (lines.empty()) return {};
    if (platform::Error e = utils::BatchRun(ctx, lines, 0)) return e;
    return utils::UciCommitAndApply(ctx, {"eqos", "firewall"});
}

platform::Error EnableSpeedLimit(const platform::Context& ctx, platform::io::Reader& body) {
    LANCtrlSpeedLimitModule req;
    if (platform::Error e = decodeFirst(body, req)) return e;
    // The rates are written even when the switch is turned off. A request with download 0 and
    // upload 50 stores 2000 and 50.
    if (req.DownloadSpeed == 0) req.DownloadSpeed = 2000;
    if (req.UploadSpeed == 0) req.UploadSpeed = 200;
    std::vector<std::string> lines = {fmt::format("uci set eqos.@eqos[0].enabled='{}'", req.Enabled ? 1 : 0),
                                      fmt::format("uci set eqos.@eqos[0].upload='{}'", req.UploadSpeed),
                                      fmt::format("uci set eqos.@eqos[0].download='{}'", req.DownloadSpeed),
                                      "uci commit eqos"};
    if (platform::Error e = utils::BatchRun(ctx, lines, 0)) return e;
    return utils::UciCommitAndApply(ctx, {"eqos"});
}

}  // namespace service
