#include "service/guide/guide_addresses.h"

#include "platform/go_quote.h"
#include "platform/net/ip.h"
#include "service/network/network_mask.h"
#include "utils/uci_section.h"

namespace service {

std::optional<std::string> canonicalIpv4(std::string_view text) {
    // The IPv4-mapped IPv6 spelling parses to an IPv4 address too; only the dotted form is taken.
    if (text.find(':') != std::string_view::npos) return std::nullopt;
    platform::net::IP ip = platform::net::parseIP(text).to4();
    if (ip.empty()) return std::nullopt;
    return ip.string();
}

platform::Result<std::string> canonicalMask(std::string_view mask, const char* whenZero) {
    auto len = SubNetMaskToLen(mask);
    if (!len) return platform::fail(len.error());
    if (*len == 0) return platform::fail(whenZero);
    return LenToSubNetMask(*len);
}

platform::Result<std::vector<std::string>> canonicalDnsServers(const std::vector<std::string>& servers) {
    std::vector<std::string> out;
    for (const auto& server : servers) {
        if (server.empty()) {
            out.emplace_back();
            continue;
        }
        auto ip = canonicalIpv4(server);
        // An IPv6 server is taken in its canonical form; its parse refuses blanks and control bytes.
        if (!ip && server.find(':') != std::string::npos) {
            platform::net::IP v6 = platform::net::parseIP(server);
            if (!v6.empty()) ip = v6.string();
        }
        if (!ip) return platform::fail(kInvalidDnsServer);
        out.push_back(std::move(*ip));
    }
    return out;
}

platform::Error checkInterfaceName(std::string_view name) {
    if (utils::isUciName(name)) return {};
    return platform::errorf("invalid interface name {}", platform::goQuote(name));
}

}  // namespace service
