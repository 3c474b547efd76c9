/*
 * Reads an interface's address, DNS mode and WAN presence from `network`, reloading the package at
 * the start of each call so that earlier commits are seen. Missing values come back as empty
 * strings or lists, not as errors.
 */
#include "service/guide/guide_network_reads.h"

#include <algorithm>

#include "platform/strings.h"
#include "service/network/network_mask.h"
#include "uci/tree.h"

namespace service {

IPAndMask uciGetIPAndMask(std::string_view iface) {
    (void)uci::LoadConfig("network", true);
    auto addresses = uci::Get("network", iface, "ipaddr");
    if (!addresses || addresses->empty()) return {};
    const std::string& first = addresses->front();
    auto parts = platform::split(first, '/');
    if (parts.size() == 2) {
        int64_t len = platform::atoi(parts[1]).value_or(0);
        return {std::string(parts[0]), LenToSubNetMask(static_cast<int>(std::clamp<int64_t>(len, 0, 32)))};
    }
    auto masks = uci::Get("network", iface, "netmask");
    return {first, masks && !masks->empty() ? masks->front() : std::string()};
}

DNSClient uciGetNetDNSClient(std::string_view iface) {
    (void)uci::LoadConfig("network", true);
    if (uci::GetLast("network", iface, "peerdns") != "0") return {"auto", {}};
    return {"manual", uci::Get("network", iface, "dns").value_or(std::vector<std::string>{})};
}

bool IsWanPresent() {
    (void)uci::LoadConfig("network", true);
    auto proto = uci::GetLast("network", "wan", "proto");
    return proto && !proto->empty();
}

}  // namespace service
