/*
 * Converts addresses between network-order bytes and text, and tells which of them cannot be a
 * host.
 */
#include "service/statistics/conntrack_flow.h"

#include <arpa/inet.h>
#include <sys/socket.h>

namespace service {

HostAddr HostAddr::v4(const void* network4) {
    HostAddr a;
    a.family = AF_INET;
    // The other 12 bytes stay zero, which equality and the hash rely on, as both cover all 16.
    std::memcpy(a.bytes.data(), network4, 4);
    return a;
}

HostAddr HostAddr::v6(const void* network16) {
    HostAddr a;
    a.family = AF_INET6;
    std::memcpy(a.bytes.data(), network16, 16);
    return a;
}

std::optional<HostAddr> HostAddr::parse(std::string_view text) {
    std::string s(text);
    HostAddr a;
    if (::inet_pton(AF_INET, s.c_str(), a.bytes.data()) == 1) {
        a.family = AF_INET;
    } else if (::inet_pton(AF_INET6, s.c_str(), a.bytes.data()) == 1) {
        a.family = AF_INET6;
    } else {
        return std::nullopt;
    }
    // The table is keyed by the text the sampler writes: other spellings name no host.
    if (a.text() != text) return std::nullopt;
    return a;
}

std::string HostAddr::text() const {
    char buf[INET6_ADDRSTRLEN];
    // A default HostAddr has family 0, which inet_ntop rejects, so its text is empty.
    if (!::inet_ntop(family, bytes.data(), buf, sizeof buf)) return {};
    return buf;
}

bool HostAddr::unspecifiedOrMulticast() const {
    if (family == AF_INET) {
        // The mask matches first bytes 224 to 239, the IPv4 multicast range: 239 is 0xEF, and 0xEF
        // & 0xF0 is 0xE0.
        return (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0) || (bytes[0] & 0xF0) == 0xE0;
    }
    static constexpr std::array<uint8_t, 16> kZero{};
    return bytes == kZero || bytes[0] == 0xFF;
}

}  // namespace service
