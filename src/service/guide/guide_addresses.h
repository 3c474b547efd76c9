// The checks every address, mask and name of a network set-up request passes
// before anything is staged: a refused request must leave nothing pending that
// a later commit, by anyone, would apply.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace service {

inline constexpr const char* kInvalidGateway = "not a valid gateway";
inline constexpr const char* kInvalidDnsServer = "not a valid DNS server";

// The dotted form of an IPv4 address; nothing for any other text, IPv6 included.
std::optional<std::string> canonicalIpv4(std::string_view text);

// The dotted form of a netmask. SubNetMaskToLen's error comes back unchanged;
// a mask without leading one bits fails with `whenZero`.
platform::Result<std::string> canonicalMask(std::string_view mask, const char* whenZero);

// Every server in canonical form (IPv4 dotted, or IPv6), in order; an empty entry stays empty.
// kInvalidDnsServer for any other.
platform::Result<std::vector<std::string>> canonicalDnsServers(const std::vector<std::string>& servers);

// An interface name becomes part of a UCI path and a ubus object name.
platform::Error checkInterfaceName(std::string_view name);

}  // namespace service
