/*
 * Judges an address by its text alone, with no lookup. Both families are parsed into one 16-byte
 * form, with IPv4 in the last four bytes, so that one helper can turn down loopback and link-local
 * ranges for both. The public functions then add the rules of their own family; text that does not
 * parse is not public.
 */
#include "service/network/public_address.h"

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace service {
namespace {

struct Address {
    std::array<uint8_t, 16> b{};
    bool v4 = false;  // dotted text, or an IPv4-mapped IPv6 text; then b[12..15] hold it
};

std::optional<Address> parse(std::string_view text) {
    std::string s(text);
    Address a;
    if (inet_pton(AF_INET, s.c_str(), a.b.data() + 12) == 1) {
        a.v4 = true;
        return a;
    }
    if (inet_pton(AF_INET6, s.c_str(), a.b.data()) != 1) return std::nullopt;
    static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    a.v4 = std::memcmp(a.b.data(), kMapped, sizeof kMapped) == 0;
    return a;
}

bool loopbackOrLinkLocal(const Address& a) {
    if (a.v4) {
        const uint8_t* v = a.b.data() + 12;
        // 127/8, 169.254/16 and the link-local multicast block 224.0.0/24.
        return v[0] == 127 || (v[0] == 169 && v[1] == 254) || (v[0] == 224 && v[1] == 0 && v[2] == 0);
    }
    static constexpr uint8_t kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // The mask keeps the top two bits of the second byte, so fe80 up to febf match, the whole of
    // fe80::/10. ff02 is link-local multicast.
    return std::memcmp(a.b.data(), kLoopback, 16) == 0 || (a.b[0] == 0xfe && (a.b[1] & 0xc0) == 0x80) ||
           (a.b[0] == 0xff && a.b[1] == 0x02);
}

}  // namespace

bool IsPublicIPV4(std::string_view text) {
    auto a = parse(text);
    if (!a || loopbackOrLinkLocal(*a) || !a->v4) return false;
    const uint8_t* v = a->b.data() + 12;
    if (v[0] == 10) return false;
    if (v[0] == 172 && v[1] >= 16 && v[1] <= 31) return false;
    if (v[0] == 192 && v[1] == 168) return false;
    return true;
}

bool IsPublicIPV6(std::string_view text) {
    auto a = parse(text);
    // An IPv4 text that happens to begin with "2" (203.0.113.1) is no IPv6 address.
    if (!a || a->v4 || loopbackOrLinkLocal(*a)) return false;
    // Empty text has already failed to parse, so there is a first character.
    return text.front() == '2';
}

}  // namespace service
