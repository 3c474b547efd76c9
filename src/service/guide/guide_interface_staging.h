// Staging of an interface's address and DNS servers in `network`. The checks
// run first, on their own, so that a refused request stages nothing; the
// staging helpers never commit, the calling operation commits once at its end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/context.h"
#include "platform/error.h"

namespace service {

inline constexpr const char* kInvalidIp = "not a valid IP";
inline constexpr const char* kInvalidNetMask = "not a valid NetMask";

// An interface's protocol and, for "static", its checked address, mask and gateway.
struct InterfaceSetting {
    std::string proto;  // "static" or "dhcp", chosen by the caller
    std::string ip;
    std::string mask;
    std::string gateway;  // empty: a stored gateway stays
};

// For "dhcp" nothing else is looked at. For "static": kInvalidIp, SubNetMaskToLen's
// error or kInvalidNetMask, kInvalidGateway; the texts come back in dotted form.
platform::Result<InterfaceSetting> checkInterfaceSetting(std::string proto, std::string_view ip, std::string_view mask,
                                                         std::string_view gateway);

// Only this interface keeps a default route, with the protocol and, for "static", the
// address. A failed default-route or protocol step is logged as a warning (a section that is
// absent has no route to drop); an address or gateway that was not staged is the error, or
// the commit would answer a request whose address was never written.
platform::Error uciSetInterfaceWithoutCommit(const platform::Context& ctx, std::string_view iface,
                                             const InterfaceSetting& s);

// Drops the DNS settings of both wan and lan; for "manual" with servers (checked by
// canonicalDnsServers; empty entries are skipped) the interface gets them and ignores
// the peer's. The manual step's error is returned.
platform::Error uciSetDNSWithoutCommit(const platform::Context& ctx, std::string_view iface, std::string_view dnsProto,
                                       const std::vector<std::string>& servers);

}  // namespace service
