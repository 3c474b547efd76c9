// IPv4 arithmetic for the DHCP pool, and the IPv4 address of an interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/net/ip.h"

namespace utils {

// The address as a big-endian number; nothing when it has no IPv4 form.
std::optional<uint32_t> Ipv4ToLong(const platform::net::IP& ip);

// A run of one bits from the top, then only zero bits (0.0.0.0 and 255.255.255.255 included).
bool IsValidIpv4Mask(const platform::net::IP& mask);

struct DhcpPool {
    int64_t start;  // offset of the first address from the network address
    int64_t limit;  // number of addresses from start to end inclusive

    friend bool operator==(const DhcpPool&, const DhcpPool&) = default;
};

// Errors: "invalid input", "invalid mask", "invalid start/end" (end must lie above start).
platform::Result<DhcpPool> CalcStartAndLimit(const std::string& start, const std::string& end, const std::string& mask);

// The first IPv4 address on interface `name`, with its mask; "not found" when it has none.
platform::Result<platform::net::IPNet> GetInterfaceIpv4(const std::string& name);

}  // namespace utils
