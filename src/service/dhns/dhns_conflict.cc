/*
 * Compares the LAN's network with the WAN's and picks an address that lies in neither. An overlap
 * is settled here by rewriting the LAN's ipaddr and reloading the network. Without an overlap the
 * answer depends on the LAN's DHCP setting.
 */
#include "service/dhns/dhns_conflict.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/quote.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/uci_batch.h"

namespace service {

std::string rescueAddress(std::initializer_list<platform::net::IPNet> nets) {
    for (const char* candidate : {"192.168.100.1", "192.168.101.1"}) {
        auto ip = platform::net::parseIP(candidate);
        if (std::none_of(nets.begin(), nets.end(), [&](const auto& net) { return netContains(net, ip); }))
            return candidate;
    }
    return {};
}

bool dhnsConflictWanAndLan(const platform::Context& ctx, const NetworkSecInfo& wan, const NetworkSecInfo& lan) {
    if (lanIsClient(lan)) return true;
    if (netContains(wan.ipnet, lan.ipnet.ip) || netContains(lan.ipnet, wan.ipnet.ip)) {
        std::string address = rescueAddress({wan.ipnet, lan.ipnet});
        if (address.empty()) return false;
        // An ipaddr written as A.B.C.D/N without its "/N" would become a /32.
        std::string ipaddr = uci::GetLast("network", lan.sec, "ipaddr").value_or("");
        if (size_t slash = ipaddr.find('/'); slash != std::string::npos) address += ipaddr.substr(slash);
        auto value = platform::uciQuote(address);
        if (!value) return false;
        (void)utils::UCIBatchRun(ctx, {fmt::format("set network.{}.ipaddr={}", lan.sec, *value), "commit network"},
                                 "/etc/init.d/network reload", 0);
        return false;
    }
    // An unset option prints nothing and counts as DHCP being on, as does a failed command.
    auto [out, err] = utils::BatchOutput(ctx, {"uci -q get dhcp.lan.ignore"}, 0);
    if (err) return false;
    return out.find('1') != std::string::npos;
}

}  // namespace service
