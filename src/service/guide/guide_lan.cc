/*
 * Changes the LAN's address and DHCP pool, and reports both. LanSetting and GuidePostLanSetting
 * share one path: checkLanAddress brings the address and mask into canonical form, and
 * applyLanAddress stages, commits and applies them. The request handler also turns a first and
 * last pool address into a start and limit, and commits those in `dhcp` before it touches
 * `network`. The read goes the other way and rebuilds the two pool addresses from the stored start
 * and limit.
 */
#include "service/guide/guide_lan.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/quote.h"
#include "service/core/request_body.h"
#include "service/guide/guide_addresses.h"
#include "service/guide/guide_errors.h"
#include "service/guide/guide_lan_switches.h"
#include "service/guide/guide_network_reads.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/ipv4.h"
#include "utils/uci_batch.h"

namespace service {
namespace {

constexpr const char* kInvalidLanIp = "ip不合法";
constexpr const char* kInvalidLanMask = "mask不合法";
constexpr const char* kInvalidPool = "IP池起始或结束地址错误";
// What the pool is when dhcp.lan lacks it: the values this program writes.
constexpr uint64_t kDefaultStart = 100;
constexpr uint64_t kDefaultLimit = 150;

struct LanAddress {
    std::string ip;
    std::string mask;
};

// The address is judged before the mask, so when both are bad the caller sees the address error.
// canonicalMask's error is passed on as it is, because it is not always kInvalidLanMask.
platform::Result<LanAddress> checkLanAddress(std::string_view ip, std::string_view mask) {
    auto address = canonicalIpv4(ip);
    if (!address) return platform::fail(kInvalidLanIp);
    auto dotted = canonicalMask(mask, kInvalidLanMask);
    if (!dotted) return platform::fail(dotted.error());
    return LanAddress{std::move(*address), std::move(*dotted)};
}

platform::Error applyLanAddress(const platform::Context& ctx, const LanAddress& lan, bool fromWeb) {
    // The old address may be absent; every line after its removal counts.
    std::vector<std::string> lines = {"uci delete network.lan.ipaddr", "uci delete network.lan.netmask",
                                      utils::kStopOnFailure,
                                      "uci set network.lan.ipaddr=" + platform::shellQuote(lan.ip),
                                      "uci set network.lan.netmask=" + platform::shellQuote(lan.mask)};
    // The package list grows together with the batch: `dhcp` is added only where a dhcp line is,
    // so the commit covers what was staged.
    std::vector<std::string> packages = {"network"};
    if (!fromWeb) {
        (void)uci::LoadConfig("network", true);
        // A LAN that is a DHCP client gets its address from a server, so the new address becomes
        // its fixed one only with the protocol set to static. These lines follow kStopOnFailure,
        // so a failure in them stops the commit.
        if (uci::GetLast("network", "lan", "proto") == "dhcp") {
            lines.emplace_back("uci set network.lan.proto=static");
            lines.emplace_back("uci set dhcp.lan.ignore=1");
            packages.emplace_back("dhcp");
        }
    }
    if (platform::Error e = utils::BatchRun(ctx, lines, 0)) return e;
    return utils::UciCommitAndApplyChecked(ctx, packages);
}

// A stored pool number: unsigned decimal up to 16 bits; not a number reads 0, a larger one 65535.
uint64_t poolNumber(const std::optional<std::string>& stored, uint64_t fallback) {
    if (!stored || stored->empty()) return fallback;
    uint64_t n = 0;
    auto [end, ec] = std::from_chars(stored->data(), stored->data() + stored->size(), n);
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<uint16_t>::max();
    // from_chars stops at the first character that is not a digit and still reports success, so
    // the end position is compared too. "100x" therefore reads 0 and not 100, while "70000" parses
    // fully and is capped at 65535 below.
    if (ec != std::errc() || end != stored->data() + stored->size()) return 0;
    return std::min<uint64_t>(n, std::numeric_limits<uint16_t>::max());
}

// `ip` with its last dot-separated part replaced; nothing without a dot.
std::string withLastPart(const std::string& ip, std::string_view part) {
    size_t dot = ip.rfind('.');
    if (dot == std::string::npos) return {};
    return ip.substr(0, dot + 1) + std::string(part);
}

}  // namespace

platform::Error LanSetting(const platform::Context& ctx, std::string_view ip, std::string_view mask, bool fromWeb) {
    auto lan = checkLanAddress(ip, mask);
    if (!lan) return lan.error();
    return applyLanAddress(ctx, *lan, fromWeb);
}

platform::Error GuidePostLanSetting(const platform::Context& ctx, platform::io::Reader& body) {
    models::GuideLanSettingRequest req;
    if (platform::Error e = getBody(req, body)) return e;
    if (req.LanIp.empty() || req.NetMask.empty()) return platform::Error(kMissingParams);
    // The pool is checked first, so its errors win over the address's; nothing is staged before both pass.
    std::optional<utils::DhcpPool> pool;
    // Without DHCP in the request, `pool` stays empty and no dhcp setting is written.
    if (req.EnableDhcp) {
        if (req.DhcpStart.empty() || req.DhcpEnd.empty()) return platform::Error(kMissingParams);
        auto start = canonicalIpv4(req.DhcpStart);
        auto end = canonicalIpv4(req.DhcpEnd);
        if (!start || !end) return platform::Error(kInvalidPool);
        // The mask goes in as the request gave it, since checkLanAddress sees it only further
        // down. An error from this call is therefore returned ahead of any from the address check.
        auto range = utils::CalcStartAndLimit(*start, *end, req.NetMask);
        if (!range) return range.error();
        pool = *range;
    }
    auto lan = checkLanAddress(req.LanIp, req.NetMask);
    if (!lan) return lan.error();
    // The pool needs its own commit here, because applyLanAddress called with fromWeb set commits
    // only `network`. The results are dropped, so a failed pool step does not keep the address
    // from being changed.
    if (pool) {
        (void)utils::BatchRun(ctx,
                              {fmt::format("uci set dhcp.lan.start={}", pool->start),
                               fmt::format("uci set dhcp.lan.limit={}", pool->limit), "uci set dhcp.lan.leasetime=12h"},
                              0);
        (void)utils::UciCommitAndApply(ctx, {"dhcp"});
    }
    return applyLanAddress(ctx, *lan, true);
}

platform::Result<models::GuideLanSettingResponse> GuideGetLanSetting(const platform::Context&) {
    IPAndMask lan = uciGetIPAndMask("lan");
    models::GuideLanSettingResponseResult result;
    result.EnableDhcp = isLanDHCPServerEnabled();
    result.LanIp = lan.ip;
    result.NetMask = lan.mask;
    // With the DHCP server off, the two pool addresses are left unset in the reply.
    if (result.EnableDhcp) {
        auto storedStart = uci::GetLast("dhcp", "lan", "start");
        uint64_t start = poolNumber(storedStart, kDefaultStart);
        uint64_t limit = poolNumber(uci::GetLast("dhcp", "lan", "limit"), kDefaultLimit);
        // The start is kept in two forms: the stored text is what the reply shows, and the parsed
        // number serves only to compute the end.
        bool stored = storedStart && !storedStart->empty();
        result.DhcpStart = withLastPart(lan.ip, stored ? *storedStart : std::to_string(kDefaultStart));
        // The limit counts addresses and includes the first, hence the minus one: start 100 and
        // limit 150 give a last part of 249. If the LAN has no stored address, withLastPart
        // returns an empty string for both ends.
        result.DhcpEnd = withLastPart(lan.ip, std::to_string(start + limit - 1));
    }
    return models::GuideLanSettingResponse{.Result = std::move(result)};
}

}  // namespace service
