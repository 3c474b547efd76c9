// Whether an address text names a public (globally reachable) host.
#pragma once

#include <string_view>

namespace service {

// False for text that is no address, loopback, link-local, the private ranges
// 10/8, 172.16/12 and 192.168/16, and for IPv6 (an IPv4-mapped text counts as IPv4).
bool IsPublicIPV4(std::string_view text);

// An IPv6 address outside loopback and link-local whose text begins with "2".
bool IsPublicIPV6(std::string_view text);

}  // namespace service
