/*
 * Covers the IPv4 helpers: address to number, mask validity, the DHCP pool computed from a start
 * and end address, and the address of a network interface. All but the last work on plain values;
 * the interface test asks the running system.
 */
#include "utils/ipv4.h"

#include <gtest/gtest.h>

#include "expect_result.h"

namespace utils {
// The framework finds this by argument-dependent lookup, so it has to sit in the namespace of
// DhcpPool. It makes failed comparisons print readable numbers.
void PrintTo(const DhcpPool& p, std::ostream* os) { *os << "{start " << p.start << ", limit " << p.limit << "}"; }
}  // namespace utils

namespace {

using platform::net::IP;
using platform::net::parseIP;

TEST(Ipv4, ToLong) {
    struct Case {
        const char* name;
        IP ip;
        std::optional<uint32_t> number;
    };
    // The first byte is the most significant: 192 * 2^24 + 168 * 2^16 + 1 * 2^8 + 1 = 3232235777.
    // The 16-byte mapped form must give the same number.
    const Case cases[] = {
        {"4-byte", IP({192, 168, 1, 1}), 3232235777u},
        {"IPv4-mapped 16-byte", parseIP("192.168.1.1"), 3232235777u},
        {"top", IP({255, 255, 255, 255}), 0xffffffffu},
        {"IPv6", parseIP("2001:db8::1"), std::nullopt},
        {"empty", IP(), std::nullopt},
        {"malformed", IP({1, 2, 3}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utils::Ipv4ToLong(c.ip), c.number);
    }
}

TEST(Ipv4, ValidMask) {
    struct Case {
        const char* mask;
        bool valid;
    };
    const Case cases[] = {
        {"255.255.255.0", true}, {"0.0.0.0", true},          {"255.255.255.255", true}, {"255.255.255.252", true},
        {"128.0.0.0", true},     {"255.0.255.0", false},     {"0.0.0.1", false},        {"255.255.255.254", true},
        {"127.0.0.0", false},    {"::ffff:ffff:ff00", true}, {"ffff::", false},         {"bad", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(utils::IsValidIpv4Mask(parseIP(c.mask)), c.valid);
    }
}

TEST(Ipv4, DhcpPool) {
    struct Case {
        const char* start;
        const char* end;
        const char* mask;
        utils::DhcpPool pool;
        std::string error;
    };
    const Case cases[] = {
        {"192.168.1.100", "192.168.1.200", "255.255.255.0", {100, 101}, ""},
        {"10.0.1.10", "10.0.2.9", "255.255.0.0", {266, 256}, ""},
        {"192.168.2.5", "192.168.2.6", "255.255.255.0", {5, 2}, ""},
        {"172.16.0.10", "172.16.9.10", "255.255.255.0", {10, 2305}, ""},  // end outside the mask's network is allowed
        {"0.0.0.0", "255.255.255.255", "0.0.0.0", {0, 4294967296}, ""},
        {"192.168.1.100", "192.168.1.100", "255.255.255.0", {0, 0}, "invalid start/end"},
        {"192.168.1.200", "192.168.1.100", "255.255.255.0", {0, 0}, "invalid start/end"},
        {"192.168.1.100", "192.168.1.200", "255.0.255.0", {0, 0}, "invalid mask"},
        {"fe80::1", "192.168.1.200", "255.255.255.0", {0, 0}, "invalid input"},
        {"192.168.1.100", "", "255.255.255.0", {0, 0}, "invalid input"},
        {"192.168.1.100", "192.168.1.200", "24", {0, 0}, "invalid input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {} {}", c.start, c.end, c.mask));
        // When an error is expected the pool is not compared, so {0, 0} in those rows is only
        // filler.
        testutils::expectResult(utils::CalcStartAndLimit(c.start, c.end, c.mask), c.pool, c.error);
    }
}

TEST(Ipv4, InterfaceAddress) {
    auto lo = utils::GetInterfaceIpv4("lo");
    ASSERT_TRUE(lo) << lo.error().message();
    EXPECT_EQ(lo->ip.string(), "127.0.0.1");
    EXPECT_EQ(lo->mask.string(), "255.0.0.0");

    auto missing = utils::GetInterfaceIpv4("no-such-if0");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "route ip+net: no such network interface");
}

}  // namespace
