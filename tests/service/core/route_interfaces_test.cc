/*
 * Tests how the outbound interfaces and the LAN status are worked out from ubus JSON, with a fake
 * executor answering the ubus calls. Most cases feed one interface dump to two searches:
 * outboundInterfaces, which looks for an IPv4 and an IPv6 interface separately, and
 * outboundInterface, which gives a single one. The two disagree on routing tables, on prefix
 * assignments and on what to return when nothing fits, and the case table sets their answers side
 * by side.
 */
#include "service/core/route_interfaces.h"

#include <gtest/gtest.h>

#include "service/core/lan_status.h"
#include "support/fake_executor.h"
#include "support/ubus_calls.h"

namespace {

using testsupport::FakeExecutor;
using testsupport::Reply;

using testsupport::kInterfaceDump;

// "name ip/mask via gateway", or "-" when the family has none.
std::string brief(const service::DefaultInterface& d) {
    // Both fields must be empty for "-", so a half-filled result is printed and fails the
    // comparison.
    if (d.ip.empty() && d.interfaceName.empty()) return "-";
    return d.interfaceName + " " + d.ip + "/" + std::to_string(d.mask) + " via " + d.gateway;
}

// Interfaces of a dump, written compactly: each holds its routes and addresses.
std::string dump(std::initializer_list<std::string> interfaces) {
    // Joins the parts with commas but does not check them; each must be a complete JSON object.
    std::string out = R"({"interface":[)";
    bool first = true;
    for (const auto& i : interfaces) {
        out += (first ? "" : ",") + i;
        first = false;
    }
    return out + "]}";
}

// The default route comes second and a second address follows the first, so a search that simply
// took the first route or the last address would give the wrong answer.
const std::string kWan4 = R"({"interface":"wan","device":"eth1","proto":"dhcp","l3_device":"eth1","uptime":42,
    "dns-server":["1.1.1.1","9.9.9.9"],"ipv4-address":[{"address":"203.0.113.5","mask":24},{"address":"10.9.9.9","mask":8}],
    "route":[{"target":"203.0.113.0","mask":24,"nexthop":"0.0.0.0"},{"target":"0.0.0.0","mask":0,"nexthop":"203.0.113.1"}]})";
// Names no routing table, which counts as the main one.
const std::string kWan6 = R"({"interface":"wan6","device":"eth1","proto":"dhcpv6",
    "ipv6-address":[{"address":"2001:db8::5","mask":64}],
    "route":[{"target":"::","mask":0,"nexthop":"fe80::1"}]})";

// The pair accepts a default route only from the main table, and for IPv6 it also takes the local
// address of a prefix assignment. The single search takes the first default route in dump order,
// of either family and from any table, but it needs an address of that family on the interface
// itself. With vpn in table 100 listed before wan, the pair therefore gives wan and "-", while the
// single search gives vpn.
TEST(OutboundInterfaces, DefaultRouteCases) {
    struct Case {
        const char* name;
        std::string dump;
        std::string ipv4, ipv6;  // outboundInterfaces
        // Written as "name device" when the result has no address: "wan eth0" is the fallback if
        // no default route fits.
        std::string one;         // outboundInterface
    };
    const Case cases[] = {
        {"both families on their own interfaces, absent tables", dump({kWan4, kWan6}),
         "wan 203.0.113.5/24 via 203.0.113.1", "wan6 2001:db8::5/64 via fe80::1", "wan 203.0.113.5/24 via 203.0.113.1"},
        {"IPv6 first in the dump", dump({kWan6, kWan4}), "wan 203.0.113.5/24 via 203.0.113.1",
         "wan6 2001:db8::5/64 via fe80::1", "wan6 2001:db8::5/64 via fe80::1"},
        {"table 254 is the main table",
         dump({R"({"interface":"wan","ip4table":254,"ipv4-address":[{"address":"198.51.100.2","mask":30}],
                   "route":[{"target":"0.0.0.0","mask":0,"nexthop":"198.51.100.1"}]})"}),
         "wan 198.51.100.2/30 via 198.51.100.1", "-", "wan 198.51.100.2/30 via 198.51.100.1"},
        {"another table is skipped by the pair but taken by the first-route search",
         dump({R"({"interface":"vpn","ip4table":100,"ip6table":100,"ipv4-address":[{"address":"10.8.0.2","mask":24}],
                   "ipv6-address":[{"address":"2001:db8:1::2","mask":64}],
                   "route":[{"target":"0.0.0.0","mask":0,"nexthop":"10.8.0.1"},{"target":"::","mask":0,"nexthop":"fe80::8"}]})",
               kWan4}),
         "wan 203.0.113.5/24 via 203.0.113.1", "-", "vpn 10.8.0.2/24 via 10.8.0.1"},
        {"IPv6 from the prefix assignment's local address only",
         dump({R"({"interface":"wan6","ipv6-prefix-assignment":[{"address":"2001:db8:2::","mask":56,
                   "local-address":{"address":"2001:db8:2::1","mask":64}}],
                   "route":[{"target":"::","mask":0,"nexthop":"fe80::1"}]})"}),
         "-", "wan6 2001:db8:2::1/64 via fe80::1", "wan eth0"},
        {"prefix assignment without a local address does not count",
         dump({R"({"interface":"wan6","ipv6-prefix-assignment":[{"address":"2001:db8:2::","mask":56}],
                   "route":[{"target":"::","mask":0,"nexthop":"fe80::1"}]})"}),
         "-", "-", "wan eth0"},
        {"only the exact spellings with mask 0 are default routes",
         dump({R"({"interface":"odd","ipv4-address":[{"address":"192.0.2.2","mask":24}],
                   "ipv6-address":[{"address":"2001:db8::2","mask":64}],
                   "route":[{"target":"0.0.0.0","mask":1,"nexthop":"192.0.2.1"},{"target":"0.0.0.0/0","mask":0,"nexthop":"192.0.2.1"},
                            {"target":"0:0::","mask":0,"nexthop":"fe80::1"},{"target":"::","mask":64,"nexthop":"fe80::1"}]})"}),
         "-", "-", "wan eth0"},
        {"a default route on an interface without an address of its family",
         dump({R"({"interface":"bare","route":[{"target":"0.0.0.0","mask":0,"nexthop":"192.0.2.1"},
                                               {"target":"::","mask":0,"nexthop":"fe80::1"}]})",
               kWan4}),
         "wan 203.0.113.5/24 via 203.0.113.1", "-", "wan 203.0.113.5/24 via 203.0.113.1"},
        {"no default route at all",
         dump({R"({"interface":"lan","ipv4-address":[{"address":"192.168.1.1","mask":24}]})"}), "-", "-", "wan eth0"},
        {"empty dump", "{}", "-", "-", "wan eth0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        // One prepared answer serves both calls below, so the two searches see the same dump.
        fake.onArgs(kInterfaceDump, Reply{c.dump});
        auto both = service::outboundInterfaces(platform::Context::background());
        ASSERT_TRUE(both.has_value()) << both.error().message();
        EXPECT_EQ(brief(both->ipv4), c.ipv4);
        EXPECT_EQ(brief(both->ipv6), c.ipv6);
        auto one = service::outboundInterface(platform::Context::background());
        ASSERT_TRUE(one.has_value()) << one.error().message();
        // The fallback is a successful result with an empty address, so brief() would hide its
        // device name; it is printed separately here.
        EXPECT_EQ(one->ip.empty() ? one->interfaceName + " " + one->deviceName : brief(*one), c.one);
    }
}

TEST(OutboundInterfaces, FillsEveryFieldFromTheInterface) {
    FakeExecutor fake;
    fake.onArgs(kInterfaceDump, Reply{dump({kWan4})});
    auto both = service::outboundInterfaces(platform::Context::background());
    ASSERT_TRUE(both.has_value());
    const auto& d = both->ipv4;
    EXPECT_EQ(d.interfaceName, "wan");
    EXPECT_EQ(d.deviceName, "eth1");
    EXPECT_EQ(d.ip, "203.0.113.5");
    EXPECT_EQ(d.mask, 24);
    EXPECT_EQ(d.gateway, "203.0.113.1");
    EXPECT_EQ(d.dns, (std::vector<std::string>{"1.1.1.1", "9.9.9.9"}));
    EXPECT_EQ(d.proto, "dhcp");
    EXPECT_EQ(d.l3Device, "eth1");
    EXPECT_EQ(d.upTime, 42);
}

// Both functions replace the message of a failed dump with the same fixed text, whatever ubus
// wrote to stderr. The exit error stays wrapped inside, so a caller can still get at it with
// as<>().
TEST(OutboundInterfaces, DumpFailureHasTheFixedText) {
    FakeExecutor fake;
    fake.onArgs(kInterfaceDump, Reply{"", "Command failed: Not found\n", 4});
    auto both = service::outboundInterfaces(platform::Context::background());
    ASSERT_FALSE(both.has_value());
    EXPECT_EQ(both.error().message(), "获取当前联网接口失败");
    EXPECT_NE(both.error().as<platform::exec::ExitError>(), nullptr) << "the cause stays reachable";
    auto one = service::outboundInterface(platform::Context::background());
    ASSERT_FALSE(one.has_value());
    EXPECT_EQ(one.error().message(), "获取当前联网接口失败");
}

TEST(LanStatus, GatewayFlagComesFromTheFirstRouteOnly) {
    const std::vector<std::string> status = {"ubus", "-S", "call", "network.interface.lan", "status"};
    struct Case {
        const char* name;
        std::string answer;
        bool isDefaultGateway;
        std::string lanAddr, nexthop;
    };
    // The last answer has neither list: missing keys give empty fields, not an error.
    const Case cases[] = {
        {"first route is the default",
         R"({"ipv4-address":[{"address":"192.168.1.1","mask":24},{"address":"10.0.0.1","mask":8}],
             "route":[{"target":"0.0.0.0","mask":0,"nexthop":"192.168.1.254"}]})",
         true, "192.168.1.1", "192.168.1.254"},
        {"default route listed second",
         R"({"ipv4-address":[{"address":"192.168.1.1","mask":24}],
             "route":[{"target":"192.168.2.0","mask":24,"nexthop":"192.168.1.2"},{"target":"0.0.0.0","mask":0,"nexthop":"192.168.1.254"}]})",
         false, "192.168.1.1", ""},
        {"no address, no route", R"({"up":false})", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        fake.onArgs(status, Reply{c.answer});
        auto st = service::ubusGetLanStatus(platform::Context::background());
        ASSERT_TRUE(st.has_value()) << st.error().message();
        EXPECT_EQ(st->isDefaultGateway, c.isDefaultGateway);
        EXPECT_EQ(st->lanAddr, c.lanAddr);
        EXPECT_EQ(st->nexthop, c.nexthop);
    }

    // Here the command's own error text comes through, unlike the fixed text for a failed
    // interface dump.
    FakeExecutor fake;
    fake.onArgs(status, Reply{"", "", 1});
    auto failed = service::ubusGetLanStatus(platform::Context::background());
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "exit status 1");
}

}  // namespace
