/*
 * Converts IPv4 addresses to numbers, checks masks, derives a DHCP pool and looks up an
 * interface's address. Ipv4ToLong is the base of the arithmetic, used by both IsValidIpv4Mask and
 * CalcStartAndLimit; GetInterfaceIpv4 stands apart and builds its result from the system's socket
 * addresses.
 */
#include "utils/ipv4.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/fd.h"

namespace utils {

using platform::net::IP;

std::optional<uint32_t> Ipv4ToLong(const IP& ip) {
    IP v4 = ip.to4();
    if (v4.empty()) return std::nullopt;
    const auto& b = v4.bytes();
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

bool IsValidIpv4Mask(const IP& mask) {
    auto n = Ipv4ToLong(mask);
    if (!n) return false;
    // Contiguous from the top: the inverted mask plus one is a power of two (or wraps to 0).
    uint32_t inverted = ~*n;
    return (inverted & (inverted + 1)) == 0;
}

platform::Result<DhcpPool> CalcStartAndLimit(const std::string& start, const std::string& end,
                                             const std::string& mask) {
    IP maskIp = platform::net::parseIP(mask);
    auto s = Ipv4ToLong(platform::net::parseIP(start));
    auto e = Ipv4ToLong(platform::net::parseIP(end));
    auto m = Ipv4ToLong(maskIp);
    if (!s || !e || !m) return platform::fail("invalid input");
    if (!IsValidIpv4Mask(maskIp)) return platform::fail("invalid mask");
    uint32_t network = *s & *m;
    if (*e <= *s) return platform::fail("invalid start/end");
    return DhcpPool{int64_t(*s) - network, int64_t(*e) - *s + 1};
}

platform::Result<platform::net::IPNet> GetInterfaceIpv4(const std::string& name) {
    if (::if_nametoindex(name.c_str()) == 0)
        return platform::fail(platform::errorf(
            "route ip+net: {}", errno == ENODEV ? "no such network interface" : platform::errnoText(errno)));
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return platform::fail(platform::errorf("route ip+net: {}", platform::errnoText(errno)));
    // Frees the list on every return below, so the result must hold copies of the address bytes,
    // not pointers into it.
    std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owned(list, ::freeifaddrs);
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An entry may have no address, and one interface has an entry per address, so the family
        // is tested before the cast to sockaddr_in.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || name != a->ifa_name) continue;
        auto bytesOf = [](const sockaddr* sa) {
            const auto* p = reinterpret_cast<const uint8_t*>(&reinterpret_cast<const sockaddr_in*>(sa)->sin_addr);
            return IP(std::vector<uint8_t>(p, p + 4));
        };
        return platform::net::IPNet{bytesOf(a->ifa_addr), a->ifa_netmask ? bytesOf(a->ifa_netmask) : IP()};
    }
    return platform::fail("not found");
}

}  // namespace utils
