/*
 * Checks which address texts count as public IPv4 or public IPv6, calling both predicates on every
 * text. No text is public in both families, and text that does not parse is public in neither.
 */
#include "service/network/public_address.h"

#include <gtest/gtest.h>

namespace {

TEST(PublicAddress, Table) {
    struct Case {
        const char* text;
        bool v4, v6;
    };
    // The 172 rows surround the private block 172.16 to 172.31 on both sides. IPv4-mapped
    // addresses are judged by the IPv4 address inside them and are never public IPv6. febf::1 lies
    // at the upper end of link-local fe80::/10. A zone suffix, a leading zero or a leading space
    // makes the text invalid.
    const Case cases[] = {
        {"8.8.8.8", true, false},
        {"100.64.0.1", true, false},  // shared address space counts as public
        {"172.32.0.1", true, false},
        {"172.15.255.255", true, false},
        {"172.16.0.1", false, false},
        {"172.31.255.255", false, false},
        {"192.169.0.1", true, false},
        {"192.168.0.1", false, false},
        {"10.255.0.1", false, false},
        {"127.0.0.1", false, false},
        {"169.254.1.1", false, false},
        {"224.0.0.251", false, false},  // link-local multicast
        {"224.0.1.1", true, false},     // other multicast counts as public
        {"0.0.0.0", true, false},
        {"203.0.113.1", true, false},  // begins with "2" but is no IPv6 address
        {"::ffff:10.0.0.1", false, false},
        {"::ffff:8.8.8.8", true, false},
        {"::ffff:127.0.0.1", false, false},
        {"2001:db8::1", false, true},
        {"2400:cb00::1", false, true},
        {"3001::1", false, false},
        {"fe80::1", false, false},
        {"febf::1", false, false},
        {"fec0::1", false, false},  // outside link-local, but does not begin with "2"
        {"ff02::1", false, false},
        {"::1", false, false},
        {"::", false, false},
        {"", false, false},
        {"2001:db8::1%eth0", false, false},
        {"01.2.3.4", false, false},
        {"1.2.3", false, false},
        {" 8.8.8.8", false, false},
        {"not an address", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(service::IsPublicIPV4(c.text), c.v4);
        EXPECT_EQ(service::IsPublicIPV6(c.text), c.v6);
    }
}

}  // namespace
